#!/usr/bin/env python3
"""A feed server for the update tool's tests, on 127.0.0.1 only.

feed_server.py ROOT [--stall NAME] [--trickle NAME] [--no-length NAME] [--redirect-loop]
prints the port on its first line, then serves files of ROOT. A file named
with --stall sends half of itself and then nothing; one named with
--trickle sends two bytes a second, never stalling and never done; one named with
--no-length is sent without a Content-Length. "Range: bytes=N-" is
answered with the rest of the file. Each file request is printed. /loop/N redirects to /loop/N+1.
"""
import argparse
import http.server
import os
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--stall", action="append", default=[])
    parser.add_argument("--trickle", action="append", default=[])
    parser.add_argument("--no-length", action="append", default=[])
    args = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def do_GET(self):
            path = self.path.lstrip("/")
            if path.startswith("loop/"):
                n = int(path.split("/")[1])
                self.send_response(302)
                self.send_header("Location", "/loop/%d" % (n + 1))
                self.end_headers()
                return
            if path.startswith("moved/"):
                self.send_response(301)
                self.send_header("Location", "/" + path[len("moved/"):])
                self.end_headers()
                return
            full = os.path.join(args.root, os.path.basename(path))
            if not os.path.isfile(full):
                self.send_error(404)
                return
            data = open(full, "rb").read()
            name = os.path.basename(path)
            asked = self.headers.get("Range", "")
            print("GET %s %s" % (name, asked), flush=True)
            if asked.startswith("bytes=") and asked.endswith("-"):
                start = int(asked[6:-1])
                self.send_response(206)
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
                data = data[start:]
            else:
                self.send_response(200)
            if name not in args.no_length:
                self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if name in args.trickle:
                for i in range(0, len(data), 2):
                    self.wfile.write(data[i:i + 2])
                    self.wfile.flush()
                    time.sleep(1)
                return
            if name in args.stall:
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                time.sleep(60)
                return
            self.wfile.write(data)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
