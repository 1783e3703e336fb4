// The notification plugin's page script: a window.Notification that shows desktop
// notifications, and window.__HOSTKIT__.notification.
(function () {
  "use strict";
  const api = window.__HOSTKIT__;
  if (!api) return;
  const internals = () => window.__HOSTKIT_INTERNALS__;
  const invoke = (cmd, args) => internals().invoke(cmd, args);

  // The page's notification permission, as the web knows it: "default" until the desktop
  // has said yes or no.
  let permission = "default";

  function permissionGranted() {
    if (permission !== "default") return Promise.resolve(permission === "granted");
    return invoke("plugin:notification|is_permission_granted", {});
  }

  class Notification {
    constructor(title, options = {}) {
      this.title = String(title);
      this.body = options.body === undefined ? "" : String(options.body);
      const shown = { ...options, title: this.title };
      // Like the web's, a notification without permission is silently not shown.
      permissionGranted()
        .then((granted) => {
          if (granted) return invoke("plugin:notification|notify", { options: shown });
        })
        .catch(() => {});
    }

    static get permission() {
      return permission;
    }

    // Resolves to "granted", "denied" or "default"; the old callback form is served too.
    static async requestPermission(callback) {
      const answer = await invoke("plugin:notification|request_permission", {});
      if (answer === "granted" || answer === "denied") permission = answer;
      if (typeof callback === "function") callback(answer);
      return answer;
    }
  }
  window.Notification = Notification;

  const Importance = Object.freeze({ None: 0, Min: 1, Low: 2, Default: 3, High: 4 });
  const Visibility = Object.freeze({ Secret: -1, Private: 0, Public: 1 });
  const ScheduleEvery = Object.freeze({
    Year: "year",
    Month: "month",
    TwoWeeks: "twoWeeks",
    Week: "week",
    Day: "day",
    Hour: "hour",
    Minute: "minute",
    Second: "second",
  });

  // When a scheduled notification is shown: exactly one of at, interval or every.
  class Schedule {
    static at(date, repeating = false, allowWhileIdle = false) {
      return Object.assign(new Schedule(), { at: { date, repeating, allowWhileIdle } });
    }
    static interval(interval, allowWhileIdle = false) {
      return Object.assign(new Schedule(), { interval: { interval, allowWhileIdle } });
    }
    static every(kind, count, allowWhileIdle = false) {
      return Object.assign(new Schedule(), { every: { interval: kind, count, allowWhileIdle } });
    }
  }

  // A listener of plugin events; the object it resolves to removes it again.
  async function listen(event, handler) {
    const id = internals().registerCallback(handler);
    try {
      await invoke("plugin:notification|register_listener", { event, handler: id });
    } catch (error) {
      internals().unregisterCallback(id);
      throw error;
    }
    return {
      async unregister() {
        internals().unregisterCallback(id);
        await invoke("plugin:notification|remove_listener", { event, handler: id });
      },
    };
  }

  const notification = {
    Importance,
    Schedule,
    ScheduleEvery,
    Visibility,
    active: () => invoke("plugin:notification|get_active", {}),
    cancel: (notifications) => invoke("plugin:notification|cancel", { notifications }),
    // Without a list the command cancels every pending notification.
    cancelAll: () => invoke("plugin:notification|cancel", {}),
    channels: () => invoke("plugin:notification|listChannels", {}),
    createChannel: (channel) => invoke("plugin:notification|create_channel", { ...channel }),
    isPermissionGranted: () => permissionGranted(),
    onAction: (handler) => listen("actionPerformed", handler),
    onNotificationReceived: (handler) => listen("notification", handler),
    pending: () => invoke("plugin:notification|get_pending", {}),
    registerActionTypes: (types) => invoke("plugin:notification|register_action_types", { types }),
    removeActive: (notifications) => invoke("plugin:notification|remove_active", { notifications }),
    // Without a list the command removes every active notification.
    removeAllActive: () => invoke("plugin:notification|remove_active", {}),
    removeChannel: (id) => invoke("plugin:notification|delete_channel", { id }),
    requestPermission: () => window.Notification.requestPermission(),
    // A text is the title; otherwise the options hold it.
    sendNotification(options) {
      const { title, ...rest } = typeof options === "string" ? { title: options } : options;
      new window.Notification(title, rest);
    },
  };
  Object.defineProperty(api, "notification", { value: notification });
})();
