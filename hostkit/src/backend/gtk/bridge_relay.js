// The relay of posted calls, in the gtk backend's isolated script world of the top frame only.
// The message handler it posts to exists in this world alone, so neither the page's scripts
// nor any frame's can reach it; what it sends carries the document's address as this world
// reads it, never as a page says it. The page's transport (bridge_page.js) hands it calls
// as events on the document, which a frame of another origin cannot reach, and takes the
// answers back the same way. Each answer is the engine's reply to the message of its call,
// so it comes to this document alone, and never after the document has gone.
//
// The backend starts it in a document when the page's transport first has to post, and may
// start it there more than once; it says so with an event, and takes each call by
// cancelling the call's event.
(function () {
  "use strict";

  if (window.hostkitRelayStarted) return;
  window.hostkitRelayStarted = true;

  const handler = window.webkit.messageHandlers.hostkitPostedCall;
  const ANSWER_EVENT = "hostkit-posted-answer";

  // Only texts and numbers of the page's go into the head, which the native side reads
  // before anything else of the call.
  const text = (value) => (typeof value === "string" ? value : null);
  const number = (value) => (typeof value === "number" ? value : null);

  document.addEventListener("hostkit-posted-call", (event) => {
    event.preventDefault();
    const detail = event.detail;
    if (detail === null || typeof detail !== "object") return;
    const { cmd, key, callback, error, payload } = detail;
    if (typeof payload !== "string") return;
    const head = JSON.stringify([location.href, text(cmd), text(key), number(callback), number(error)]);
    handler.postMessage([head, payload]).then(
      (answer) => {
        // A dropped call is replied to with nothing.
        if (typeof answer === "string") document.dispatchEvent(new CustomEvent(ANSWER_EVENT, { detail: answer }));
      },
      () => {},
    );
  });
  document.dispatchEvent(new CustomEvent("hostkit-relay-started"));
})();
