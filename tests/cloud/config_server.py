#!/usr/bin/env python3
"""Local stand-in for the configuration service, for the cloud tests.

The first path segment names a route in the routes file (JSON, read again on every request, so a
test may change it between requests); a path without a known first segment uses the route "".
A route is an object with any of:
  status    HTTP status (default 200)
  body_hex  body bytes in hex (default empty)
  body_file a file whose bytes are the body, instead of body_hex
  headers   extra response headers, {"name": "value"} (Location for redirects)
  silent    seconds to wait before answering anything
  dribble   [pieces, seconds]: send the body in that many pieces with that pause between them
  endless   true: no length, the body and then blanks for as long as the client reads
  announce  the Content-Length to send instead of the body's own
Every request is appended to the log file as one JSON line: path, query, headers.
A second socket (mute_port) accepts connections and never sends a byte.
Prints one JSON line with both ports once listening, then serves until killed.
"""
import argparse
import json
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--routes", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    args = ap.parse_args()
    log_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def do_GET(self):
            parts = urllib.parse.urlsplit(self.path)
            entry = {"path": parts.path, "query": parts.query, "time": time.time(),
                     "headers": [[k, v] for k, v in self.headers.items()]}
            with log_lock, open(args.log, "a") as f:
                f.write(json.dumps(entry) + "\n")
            with open(args.routes) as f:
                routes = json.load(f)
            first = parts.path.split("/")[1] if parts.path.count("/") > 1 else ""
            route = routes.get(first, routes.get("", {}))
            if route.get("silent"):
                time.sleep(route["silent"])
                self.close_connection = True
                return
            if "body_file" in route:
                with open(route["body_file"], "rb") as f:
                    body = f.read()
            else:
                body = bytes.fromhex(route.get("body_hex", ""))
            self.send_response(route.get("status", 200))
            for name, value in route.get("headers", {}).items():
                self.send_header(name, value)
            self.send_header("Content-Type", "application/json")
            if route.get("endless"):
                self.send_header("Connection", "close")
                self.end_headers()
                self.close_connection = True
                blanks = b" " * 65536
                try:
                    self.wfile.write(body)
                    while True:
                        self.wfile.write(blanks)
                except OSError:  # the client hung up
                    return
            self.send_header("Content-Length", str(route.get("announce", len(body))))
            self.end_headers()
            pieces, pause = route.get("dribble", [1, 0])
            size = -(-len(body) // pieces) if body else 0
            for i in range(pieces):
                if i:
                    time.sleep(pause)
                self.wfile.write(body[i * size:(i + 1) * size])
                self.wfile.flush()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)

    mute = socket.socket()
    mute.bind(("127.0.0.1", 0))
    mute.listen(16)
    held = []

    def hold():
        while True:
            conn, _ = mute.accept()
            held.append(conn)

    threading.Thread(target=hold, daemon=True).start()
    print(json.dumps({"port": server.server_address[1], "mute_port": mute.getsockname()[1]}),
          flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
