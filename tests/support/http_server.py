"""HTTP server for update tests on 127.0.0.1 and a free port.

Usage: http_server.py ROOT LOG

Prints the port on its first stdout line once it accepts connections. Serves the files under
ROOT; the first path segment may choose a behaviour for the file named by the rest:

    /<name>                    the file (HEAD and GET)
    /status/<code>/<name>      HEAD and GET answer <code> without a body
    /getstatus/<code>/<name>   HEAD as usual, GET answers <code>
    /cut/<name>                GET sends half of the body, then closes the connection
    /stall/<name>              GET sends half of the body, then nothing until the client leaves
    /nolength/<name>           no Content-Length (the body ends when the connection closes)
    /badlength/<name>          HEAD answers "Content-Length: unknown"

Every request is appended to LOG as one line: METHOD, target and the Cache-Control header.
A request for another host (a proxy request or CONNECT) is logged and refused with 403.
Stops on SIGTERM or when its standard input closes.
"""

import os
import select
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = sys.argv[1]
LOG = sys.argv[2]
LOG_LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def record(self):
        line = "%s %s %s\n" % (self.command, self.path, self.headers.get("Cache-Control", "-"))
        with LOG_LOCK, open(LOG, "a") as log:
            log.write(line)

    def do_CONNECT(self):
        self.record()
        self.answer_status(403)

    def do_HEAD(self):
        self.handle_request(head=True)

    def do_GET(self):
        self.handle_request(head=False)

    def answer_status(self, code):
        self.send_response(code)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def handle_request(self, head):
        self.record()
        if not self.path.startswith("/"):
            self.answer_status(403)
            return
        parts = self.path.split("?")[0].lstrip("/").split("/")
        mode = parts[0] if parts[0] in (
            "status", "getstatus", "cut", "stall", "nolength", "badlength") else ""
        code = 200
        if mode:
            parts = parts[1:]
        if mode in ("status", "getstatus"):
            code, parts = int(parts[0]), parts[1:]
        name = os.path.join(ROOT, *parts)
        if mode == "status" or (mode == "getstatus" and not head):
            self.answer_status(code)
            return
        if not os.path.isfile(name):
            self.answer_status(404)
            return
        with open(name, "rb") as source:
            body = source.read()
        self.send_response(200)
        if mode == "badlength" and head:
            self.send_header("Content-Length", "unknown")
        elif mode != "nolength":
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if head:
            return
        if mode in ("cut", "stall"):
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            if mode == "stall":
                self.wait_for_client_to_leave(60)
            return
        self.wfile.write(body)

    def wait_for_client_to_leave(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 0.05)
            if readable and not self.connection.recv(1024):
                return


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
