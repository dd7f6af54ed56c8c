#!/usr/bin/env python3
"""Serves one folder over HTTPS on localhost and logs each request, for the download scenario.

    library_server.py --dir FOLDER --cert CERT.pem --key KEY.pem --port PORT
"""

import argparse
import functools
import http.server
import ssl
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        sys.stderr.write("request: %s\n" % (format % args))
        sys.stderr.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, required=True)
    options = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    handler = functools.partial(QuietHandler, directory=options.dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("Serving %s on https://localhost:%d/" % (options.dir, options.port), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
