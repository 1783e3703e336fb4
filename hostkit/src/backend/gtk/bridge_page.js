// The gtk backend's transport, in the page's own world after hostkit's page API: it sets
// window.__HOSTKIT_INTERNALS__.transport. Calls go as HTTP-style requests to the ipc scheme
// (ipc://localhost/<command key>); where the page may not fetch from that scheme (its
// content-security policy, for one), they go as posted messages instead, through the relay
// of the backend's isolated script world (bridge_relay.js), which adds the document's address.
// Both wire formats are those of hostkit/src/core/bridge_wire.hpp.
(function () {
  "use strict";

  const internals = window.__HOSTKIT_INTERNALS__;
  // The event that the relay listens for on this document.
  const POSTED_CALL_EVENT = "hostkit-posted-call";
  // Statuses that settle the call; any other (a call dropped for its invoke key) settles none.
  const ANSWERED = 200;
  const REFUSED = 400;

  // Names this document in its posted calls: an answer that comes back after the page has
  // navigated settles nothing in the next document, whose callback ids start anew.
  const documentToken = Array.from(crypto.getRandomValues(new Uint8Array(16)), (byte) =>
    byte.toString(16).padStart(2, "0"),
  ).join("");
  Object.defineProperty(internals, "postedCallDocument", { value: documentToken });

  // Once the engine has refused a fetch, the page stays on posted messages.
  let fetchRefused = false;

  // By tag rather than instanceof, so that buffers made in another frame count too.
  function isBytes(payload) {
    return ArrayBuffer.isView(payload) || Object.prototype.toString.call(payload) === "[object ArrayBuffer]";
  }

  function post(message) {
    // A posted message carries JSON only; bytes go as the body of an HTTP-style call.
    if (isBytes(message.payload)) {
      throw new TypeError("binary payloads cannot be sent where the page may not fetch from ipc:");
    }
    const detail = { document: documentToken, error: message.error, call: JSON.stringify(message) };
    document.dispatchEvent(new CustomEvent(POSTED_CALL_EVENT, { detail }));
  }

  async function request(message) {
    const { cmd, callback, error, payload, key } = message;
    const bytes = isBytes(payload);
    let response;
    try {
      response = await fetch("ipc://localhost/" + encodeURIComponent(cmd), {
        method: "POST",
        body: bytes ? payload : JSON.stringify(payload),
        headers: {
          "Content-Type": bytes ? "application/octet-stream" : "application/json",
          "Hostkit-Invoke-Key": key,
          "Hostkit-Callback": String(callback),
          "Hostkit-Error": String(error),
        },
      });
    } catch {
      // The engine refused the request (the page's policy, say): the native side never saw
      // it, since each answer it gives names the page's origin and so reaches the page. The
      // call goes once more, as a posted message.
      fetchRefused = true;
      return post(message);
    }
    if (response.status !== ANSWERED && response.status !== REFUSED) return;
    const answer = await response.json();
    internals.runCallback(response.status === ANSWERED ? callback : error, answer);
  }

  internals.transport = (message) => {
    if (fetchRefused) return post(message);
    request(message).catch((failure) => internals.runCallback(message.error, failure));
  };
})();
