// The gtk backend's transport, in the page's own world after hostkit's page API: it sets
// window.__HOSTKIT_INTERNALS__.transport. Calls go as HTTP-style requests to the ipc scheme
// (ipc://localhost/<command key>); where the page may not fetch from that scheme (its
// content-security policy, for one), they go as posted messages instead, through the relay
// of the backend's isolated script world (bridge_relay.js), which adds the document's address.
// The backend starts the relay in the top frame's document only when asked, on the first call
// that has to be posted: a world costs the engine's collector time in every document it is in.
// Both wire formats are those of hostkit/src/core/bridge_wire.hpp.
(function () {
  "use strict";

  const internals = window.__HOSTKIT_INTERNALS__;
  // The events between this transport and the relay, on this document.
  const POSTED_CALL_EVENT = "hostkit-posted-call";
  const POSTED_ANSWER_EVENT = "hostkit-posted-answer";
  const RELAY_STARTED_EVENT = "hostkit-relay-started";
  // Statuses that settle the call; any other (a call dropped for its invoke key) settles none.
  const ANSWERED = 200;
  const REFUSED = 400;

  // Once the engine has refused a fetch, the page stays on posted messages.
  let fetchRefused = false;
  // Posted calls made before the relay has started, in their order, and whether it was asked
  // for. Like this transport, the relay runs in the top frame alone.
  let awaitingRelay = [];
  let relayAsked = false;

  // By tag rather than instanceof, so that buffers made in another frame count too.
  function isBytes(payload) {
    return ArrayBuffer.isView(payload) || Object.prototype.toString.call(payload) === "[object ArrayBuffer]";
  }

  // The command key as it goes in the request's path. A key that is no Unicode text (a lone
  // surrogate) cannot be sent by either transport.
  function encodedCommand(cmd) {
    try {
      return encodeURIComponent(cmd);
    } catch {
      throw new TypeError(`the command key ${JSON.stringify(cmd)} is no valid Unicode text`);
    }
  }

  // An empty text for a payload that has no JSON form (undefined), as for no payload at all.
  function jsonText(payload) {
    return JSON.stringify(payload) ?? "";
  }

  // Each answer of the relay is the text [callback id, value].
  document.addEventListener(POSTED_ANSWER_EVENT, (event) => {
    const [id, value] = JSON.parse(event.detail);
    internals.runCallback(id, value);
  });

  // The relay takes a call by cancelling its event.
  function toRelay(detail) {
    return !document.dispatchEvent(new CustomEvent(POSTED_CALL_EVENT, { detail, cancelable: true }));
  }

  document.addEventListener(RELAY_STARTED_EVENT, () => {
    let taken = 0;
    while (taken < awaitingRelay.length && toRelay(awaitingRelay[taken])) taken++;
    awaitingRelay = awaitingRelay.slice(taken);
  });

  function post(message) {
    // A posted message carries JSON only; bytes go as the body of an HTTP-style call.
    if (isBytes(message.payload)) {
      throw new TypeError("binary payloads cannot be sent where the page may not fetch from ipc:");
    }
    const { cmd, key, callback, error } = message;
    encodedCommand(cmd);
    const detail = { cmd, key, callback, error, payload: jsonText(message.payload) };
    if (awaitingRelay.length === 0 && toRelay(detail)) return;
    awaitingRelay.push(detail);
    if (!relayAsked) {
      relayAsked = true;
      window.webkit.messageHandlers.hostkitRelayWanted.postMessage(null);
    }
  }

  async function request(message, url, init) {
    let response;
    try {
      response = await fetch(url, init);
    } catch {
      // The engine refused the request (the page's policy, say): the native side never saw
      // it, since each answer it gives names the page's origin and so reaches the page. The
      // call goes once more, as a posted message.
      fetchRefused = true;
      return post(message);
    }
    if (response.status !== ANSWERED && response.status !== REFUSED) return;
    const answer = await response.json();
    internals.runCallback(response.status === ANSWERED ? message.callback : message.error, answer);
  }

  internals.transport = (message) => {
    if (fetchRefused) return post(message);
    // Made before the fetch: a call that cannot be put in a request fails alone, at once,
    // and says nothing of whether the engine lets the page fetch from ipc:.
    const { cmd, callback, error, payload, key } = message;
    const bytes = isBytes(payload);
    const url = "ipc://localhost/" + encodedCommand(cmd);
    const init = {
      method: "POST",
      body: bytes ? payload : jsonText(payload),
      headers: {
        "Content-Type": bytes ? "application/octet-stream" : "application/json",
        "Hostkit-Invoke-Key": key,
        "Hostkit-Callback": String(callback),
        "Hostkit-Error": String(error),
      },
    };
    request(message, url, init).catch((failure) => internals.runCallback(message.error, failure));
  };
})();
