// The positioner plugin's page script: window.__HOSTKIT__.positioner.
(function () {
  "use strict";
  const api = window.__HOSTKIT__;
  if (!api) return;
  const invoke = (cmd, args) => window.__HOSTKIT_INTERNALS__.invoke(cmd, args);

  // Where a window can be placed; the native command takes these numbers.
  const Position = Object.freeze({
    TopLeft: 0,
    TopRight: 1,
    BottomLeft: 2,
    BottomRight: 3,
    TopCenter: 4,
    BottomCenter: 5,
    LeftCenter: 6,
    RightCenter: 7,
    Center: 8,
    TrayLeft: 9,
    TrayBottomLeft: 10,
    TrayRight: 11,
    TrayBottomRight: 12,
    TrayCenter: 13,
    TrayBottomCenter: 14,
  });

  const positioner = {
    Position,
    moveWindow: (position) => invoke("plugin:positioner|move_window", { position }),
  };
  Object.defineProperty(api, "positioner", { value: positioner });
})();
