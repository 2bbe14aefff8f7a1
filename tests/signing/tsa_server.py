#!/usr/bin/python3
"""A loopback RFC 3161 timestamp authority for the signing tests: each POSTed query is answered by
`openssl ts -reply` with the test TSA's key. Prints "PORT <n>" once it listens; --refuse answers 500."""

import argparse
import http.server
import os
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--chain", required=True)
    parser.add_argument("--refuse", action="store_true")
    args = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if args.refuse or self.headers.get("Content-Type") != "application/timestamp-query":
                self.send_error(500)
                return
            with tempfile.TemporaryDirectory() as folder:
                q = os.path.join(folder, "q.tsq")
                r = os.path.join(folder, "r.tsr")
                with open(q, "wb") as f:
                    f.write(query)
                done = subprocess.run(["openssl", "ts", "-reply", "-config", args.config, "-section",
                                       "tsa_section", "-queryfile", q, "-signer", args.cert, "-inkey",
                                       args.key, "-chain", args.chain, "-out", r], capture_output=True)
                if done.returncode != 0:
                    sys.stderr.write(done.stderr.decode(errors="replace"))
                    self.send_error(500)
                    return
                with open(r, "rb") as f:
                    reply = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *_):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
