#!/usr/bin/env python3
"""Serves Korvel's browser page (make web's build/web/) on localhost.

By default with the two headers that make the page cross-origin isolated, which the engine's
threads need (shared memory); with --plain without them, as a plain static host serves it, so
that the page's fallback to the engine without threads can be tried.
"""
import argparse
import functools
import http.server
import socketserver
import sys
from pathlib import Path

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    isolate = True
    quiet = False

    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".wasm": "application/wasm",
        ".svg": "image/svg+xml",
        ".json": "application/json",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        if self.isolate:
            for name, value in ISOLATION_HEADERS.items():
                self.send_header(name, value)
        # A page rebuilt a moment ago must not be served from the browser's cache.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A browser that drops a connection mid-transfer is not worth a traceback.
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", default="build/web", help="directory to serve (default build/web)")
    parser.add_argument("--port", type=int, default=8000, help="port (default 8000; 0 picks a free one)")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--plain", action="store_true", help="without the cross-origin isolation headers")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    args = parser.parse_args()

    root = Path(args.dir)
    if not (root / "index.html").is_file():
        sys.exit(f"serve: {root}/index.html not found; run make web first")
    PageHandler.isolate = not args.plain
    PageHandler.quiet = args.quiet
    handler = functools.partial(PageHandler, directory=str(root))
    try:
        server = Server((args.host, args.port), handler)
    except OSError as error:
        sys.exit(f"serve: cannot listen on {args.host}:{args.port}: {error.strerror}")
    host, port = server.server_address[:2]
    mode = "without isolation headers" if args.plain else "cross-origin isolated"
    print(f"Korvel's page at http://{'localhost' if host == '127.0.0.1' else host}:{port}/ ({mode}); Ctrl-C ends",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
