// The relay of posted calls, in the gtk backend's isolated script world of the top frame only.
// The message handler it posts to exists in this world alone, so neither the page's scripts
// nor any frame's can reach it; what it sends carries the document's address as this world
// reads it, never as a page says it. The page's transport (bridge_page.js) hands it calls
// as events on the document, which a frame of another origin cannot reach.
(function () {
  "use strict";

  const handler = window.webkit.messageHandlers.hostkitPostedCall;

  document.addEventListener("hostkit-posted-call", (event) => {
    const detail = event.detail;
    if (detail === null || typeof detail !== "object") return;
    const { document: token, error, call } = detail;
    if (typeof token !== "string" || typeof call !== "string" || !Number.isInteger(error)) return;
    handler.postMessage({ address: location.href, document: token, error, call });
  });
})();
