// The engine's end of its connection, run before the engine starts. In a browser the engine is a
// Web Worker: the page posts protocol text, and every line the engine prints is posted back as
// {line}; {ready} says that the engine is up, {exit} and {error} that it ended or failed. Under node it reads standard input and
// prints to standard output, like the native engine. The search threads load this script too;
// they leave the connection to the worker that started them.
if (!Module['ENVIRONMENT_IS_PTHREAD']) {
  const runningInNode = typeof process == 'object' && typeof process.versions == 'object' &&
                        typeof process.versions.node == 'string';
  let engineReady = false;
  const waiting = [];

  // Bytes into the engine's memory and on to its input; kept until the runtime is up.
  const feedBytes = (bytes) => {
    if (!engineReady) {
      waiting.push(bytes);
      return;
    }
    if (bytes.length == 0) return;
    const at = _malloc(bytes.length);
    HEAPU8.set(bytes, at);
    _korvel_web_input(at, bytes.length);
    _free(at);
  };
  Module['onRuntimeInitialized'] = () => {
    engineReady = true;
    waiting.splice(0).forEach(feedBytes);
    if (!runningInNode && typeof importScripts == 'function') postMessage({ ready: true });
  };

  if (runningInNode) {
    let lineOpen = false;  // the input so far ends inside a line
    process.stdin.on('data', (chunk) => {
      if (chunk.length > 0) lineOpen = chunk[chunk.length - 1] != 10 && chunk[chunk.length - 1] != 13;
      feedBytes(new Uint8Array(chunk));
    });
    // The end of input counts as END, as it does for the native engine.
    process.stdin.on('end', () => feedBytes(new TextEncoder().encode(lineOpen ? '\nEND\n' : 'END\n')));
  } else if (typeof importScripts == 'function') {
    const encoder = new TextEncoder();
    Module['print'] = (line) => postMessage({ line: line });
    Module['printErr'] = (line) => postMessage({ log: line });
    Module['onExit'] = (status) => postMessage({ exit: status });
    Module['onAbort'] = (what) => postMessage({ error: String(what) });
    // A module that cannot be fetched fails in a promise nobody waits on: the page must hear of it.
    self.addEventListener('unhandledrejection', (event) => {
      event.preventDefault();
      postMessage({ error: String(event.reason) });
    });
    self.onmessage = (event) => {
      const text = String(event.data);
      feedBytes(encoder.encode(text.endsWith('\n') ? text : text + '\n'));
    };
  }
}
