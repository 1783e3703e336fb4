// The shell plugin's page script: window.__HOSTKIT__.shell, and links that open a new
// window handed to the desktop's own program for them.
(function () {
  "use strict";
  const api = window.__HOSTKIT__;
  if (!api) return;
  const internals = () => window.__HOSTKIT_INTERNALS__;
  const invoke = (cmd, args) => internals().invoke(cmd, args);

  class EventEmitter {
    #listeners = new Map();

    on(event, listener) {
      const list = this.#listeners.get(event) ?? [];
      this.#listeners.set(event, [...list, listener]);
      return this;
    }

    once(event, listener) {
      const wrapper = (...args) => {
        this.off(event, wrapper);
        listener(...args);
      };
      return this.on(event, wrapper);
    }

    off(event, listener) {
      const list = this.#listeners.get(event) ?? [];
      this.#listeners.set(
        event,
        list.filter((entry) => entry !== listener),
      );
      return this;
    }

    // Gives whether any listener was called.
    emit(event, ...args) {
      const list = this.#listeners.get(event) ?? [];
      for (const listener of list) listener(...args);
      return list.length > 0;
    }
  }

  // A running program, by its process id.
  class Child {
    constructor(pid) {
      this.pid = pid;
    }

    // Text, or bytes as an array of numbers.
    write(data) {
      const buffer = typeof data === "string" ? data : Array.from(data);
      return invoke("plugin:shell|stdin_write", { pid: this.pid, buffer });
    }

    kill() {
      return invoke("plugin:shell|kill", { pid: this.pid });
    }
  }

  // A program with its arguments; its output arrives as "data" on stdout and stderr, its
  // end as "close" and a failure as "error".
  class Command extends EventEmitter {
    constructor(program, args = [], options = {}) {
      super();
      this.program = program;
      this.args = typeof args === "string" ? [args] : args;
      this.options = options;
      this.stdout = new EventEmitter();
      this.stderr = new EventEmitter();
    }

    static create(program, args, options) {
      return new Command(program, args, options);
    }

    async spawn() {
      const onEvent = internals().registerCallback((event) => this.#deliver(onEvent, event));
      try {
        const pid = await invoke("plugin:shell|spawn", { ...this.#call(), onEvent });
        return new Child(pid);
      } catch (error) {
        internals().unregisterCallback(onEvent);
        throw error;
      }
    }

    // Runs the program to its end; resolves to { code, signal, stdout, stderr }.
    execute() {
      return invoke("plugin:shell|execute", this.#call());
    }

    #call() {
      return { program: this.program, args: this.args, options: this.options };
    }

    #deliver(callbackId, { event, payload }) {
      if (event === "Stdout") this.stdout.emit("data", payload);
      else if (event === "Stderr") this.stderr.emit("data", payload);
      else if (event === "Error") this.emit("error", payload);
      else if (event === "Terminated") {
        internals().unregisterCallback(callbackId);
        this.emit("close", payload);
      }
    }
  }

  const shell = {
    Child,
    Command,
    EventEmitter,
    open: (path, openWith) => invoke("plugin:shell|open", { path, with: openWith }),
  };
  Object.defineProperty(api, "shell", { value: shell });

  // Links that would open a new window of the web view go to the desktop's program for them
  // instead; links the page has handled itself are left alone.
  const EXTERNAL_PREFIXES = ["http://", "https://", "mailto:", "tel:"];
  window.document.addEventListener("click", (event) => {
    if (event.defaultPrevented) return;
    const target = event.target;
    const link = target && typeof target.closest === "function" ? target.closest("a") : null;
    if (!link || link.target !== "_blank" || typeof link.href !== "string") return;
    if (!EXTERNAL_PREFIXES.some((prefix) => link.href.startsWith(prefix))) return;
    event.preventDefault();
    invoke("plugin:shell|open", { path: link.href }).catch(() => {});
  });
})();
