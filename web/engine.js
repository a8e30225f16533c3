// The connection to the engine: Korvel compiled to WebAssembly, running in a Web Worker and
// speaking its protocol lines. The page posts command text; the worker posts every line the
// engine prints.
//
// Two builds sit beside the page. The one with threads searches in a thread of its own, so a
// search can be stopped and analysis has no limit; it needs shared memory, which the browser gives
// only to a cross-origin isolated page. Any other page (a plain static host) gets the build
// without threads: every search then holds the engine until its own limit ends it, and the page
// keeps its searches limited.

const THREADED_ENGINE = 'pbrain-korvel.js';
const SINGLE_ENGINE = 'single/pbrain-korvel.js';
// An engine that is not up by then counts as failed (a slow phone compiles it in a second or two).
const START_TIMEOUT_MS = 20000;

function threadsAvailable() {
  return globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
}

class Engine {
  constructor(handlers, baseUrl) {
    this.handlers = handlers;
    this.baseUrl = baseUrl;
    this.sent = [];        // everything sent before the first line came back, for a restart
    this.answered = false;
    this.ended = false;
    this.worker = null;
    this.threaded = false;
    this.startTimer = undefined;
  }

  launch(threaded) {
    this.threaded = threaded;
    const url = new URL(threaded ? THREADED_ENGINE : SINGLE_ENGINE, this.baseUrl);
    this.worker = new Worker(url);
    this.worker.onmessage = (event) => this.receive(event.data);
    clearTimeout(this.startTimer);
    this.startTimer = setTimeout(() => this.fail('the engine did not start'), START_TIMEOUT_MS);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(event.message || 'the engine could not be started');
    };
    for (const text of this.sent) this.worker.postMessage(text);
  }

  receive(message) {
    if (message == null || typeof message !== 'object') return;
    if ('ready' in message) {
      clearTimeout(this.startTimer);
    } else if ('line' in message) {
      this.answered = true;
      this.sent = [];
      this.handlers.onLine?.(String(message.line));
    } else if ('exit' in message) {
      this.close();
      this.handlers.onExit?.(message.exit);
    } else if ('error' in message) {
      this.fail(String(message.error));
    }
  }

  // A build with threads that fails before its first answer (shared memory refused, too little
  // memory on a phone) is replaced by the one without, with the same input.
  fail(reason) {
    if (this.ended) return;
    if (this.threaded && !this.answered) {
      this.worker.terminate();
      this.launch(false);
      return;
    }
    this.close();
    this.handlers.onError?.(reason);
  }

  close() {
    clearTimeout(this.startTimer);
    this.ended = true;
    this.worker?.terminate();
  }

  send(text) {
    if (this.ended) return;
    const message = String(text);
    if (!this.answered) this.sent.push(message);
    this.worker.postMessage(message);
  }

  terminate() {
    this.close();
  }
}

// Starts the engine. handlers: onLine(line) for every line it prints, onExit(status) when it has
// ended (after END), onError(message) when it could not start or failed. Commands may be sent at
// once; the worker keeps them until the engine is up. options.threads = false forces the build
// without threads.
export async function startEngine(handlers = {}, options = {}) {
  const baseUrl = options.baseUrl ?? new URL('.', import.meta.url);
  const engine = new Engine(handlers, baseUrl);
  engine.launch(options.threads !== false && threadsAvailable());
  return engine;
}
