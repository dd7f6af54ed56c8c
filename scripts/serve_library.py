#!/usr/bin/env python3
"""Serves a folder over HTTPS, for the sound-library download in development and in tests.

    scripts/serve_library.py --dir FOLDER --cert CERT.pem --key KEY.pem [--port 8443]

FOLDER holds notes-data.zip (any file in it is served by its name). Once listening, one line
"Serving FOLDER on https://HOST:PORT/" is printed; with --port 0 a free port is chosen and that
line tells which. Stop it with Ctrl+C or SIGTERM.

Misbehaviours, for testing how a client copes:
  --no-length        announce no Content-Length (the body ends when the connection closes)
  --gzip             send the body gzip-encoded (Content-Encoding: gzip)
  --status N         answer every request with status N and a short text body
  --cut              announce the full length, send half of the body, then close
  --stall            send half of the body, then keep the connection open without sending
  --chunk-size N     bytes per write (default 65536)
  --delay SECONDS    pause before each write, to make a slow server
"""

import argparse
import gzip
import http.server
import os
import signal
import socket
import ssl
import sys
import time


class LibraryHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, options, **kwargs):
        self.options = options
        super().__init__(*args, directory=options.dir, **kwargs)

    def log_message(self, format, *args):
        if self.options.verbose:
            super().log_message(format, *args)

    def do_GET(self):
        options = self.options
        if options.status != 200:
            self.send_text(options.status, "status %d\n" % options.status)
            return
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            self.send_text(404, "not found\n")
            return
        with open(path, "rb") as source:
            body = source.read()

        if options.gzip:
            body = gzip.compress(body)
        self.send_response(200)
        self.send_header("Content-Type", "application/zip")
        if options.gzip:
            self.send_header("Content-Encoding", "gzip")
        if options.no_length:
            # Without a length the client learns the end of the body from the closed connection.
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()

        if options.cut or options.stall:
            body = body[: len(body) // 2]
        for start in range(0, len(body), options.chunk_size):
            if options.delay > 0:
                time.sleep(options.delay)
            self.wfile.write(body[start:start + options.chunk_size])
            self.wfile.flush()
        if options.stall:
            while True:
                time.sleep(3600)
        if options.cut:
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)

    def send_text(self, status, text):
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


class TlsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, context, verbose):
        self.context = context
        self.verbose = verbose
        super().__init__(address, handler)

    def get_request(self):
        connection, address = self.socket.accept()
        # The handshake runs in the request's thread, so a client that stalls or rejects the
        # certificate holds up nobody else.
        return self.context.wrap_socket(connection, server_side=True,
                                        do_handshake_on_connect=False), address

    def finish_request(self, request, client_address):
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError) as error:
            if self.verbose:
                print("TLS handshake with %s failed: %s" % (client_address[0], error),
                      file=sys.stderr)
            return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        # Clients that drop the connection early are expected here; keep the output readable.
        if self.verbose:
            super().handle_error(request, client_address)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dir", required=True, help="folder to serve")
    parser.add_argument("--cert", required=True, help="server certificate (PEM)")
    parser.add_argument("--key", required=True, help="server private key (PEM)")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--port", type=int, default=8443, help="port; 0 picks a free one")
    parser.add_argument("--no-length", action="store_true")
    parser.add_argument("--gzip", action="store_true")
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--cut", action="store_true")
    parser.add_argument("--stall", action="store_true")
    parser.add_argument("--chunk-size", type=int, default=65536)
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--verbose", action="store_true", help="log requests and errors")
    options = parser.parse_args(argv)
    if options.chunk_size < 1:
        parser.error("--chunk-size must be at least 1")
    if not os.path.isdir(options.dir):
        parser.error("no such folder: %s" % options.dir)
    return options


def main(argv):
    options = parse_arguments(argv)
    options.dir = os.path.abspath(options.dir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)

    def make_handler(*args, **kwargs):
        return LibraryHandler(*args, options=options, **kwargs)

    server = TlsServer((options.host, options.port), make_handler, context, options.verbose)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    host, port = server.server_address[:2]
    print("Serving %s on https://%s:%d/" % (options.dir, host, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
