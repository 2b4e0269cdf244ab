#!/usr/bin/python3
"""A loopback HTTPS server for the update check's tests.

Makes a test certificate authority and server certificates in --pki (once),
serves one behaviour (--mode) on 127.0.0.1, prints its port and then, for
modes that need it, a second port, and appends one line to --log per
connection it accepts.
"""
import argparse
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

GOOD = b'{"skerrows": "2.0.0", "downloads": "https://elsewhere.example/trap/", "other": [1, 2]}'


def make_pki(folder):
    if os.path.exists(os.path.join(folder, "done")):
        return
    os.makedirs(folder, exist_ok=True)

    def run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                "basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n")
    for ca in ("ca", "other-ca"):
        run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "2", "-subj", "/CN=veltrane test " + ca,
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        name = "server" if ca == "ca" else "stranger"
        run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=localhost")
        run("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
            "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", "server.ext")
    open(os.path.join(folder, "done"), "w").close()


def answers(mode, port, plain_port):
    """Status, headers and body for a path, by mode."""
    def answer(path, host):
        if mode == "good":
            return 200, {}, GOOD
        if mode == "notfound":
            return 404, {}, GOOD
        if mode == "array":
            return 200, {}, b'[{"skerrows": "2.0.0"}]'
        if mode == "text":
            return 200, {"Content-Type": "text/plain"}, b"skerrows 2.0.0"
        if mode == "binary":
            return 200, {}, b'{"skerrows": "2.0.0", "x": "\xff\xfe"}'
        if mode == "oversized":
            return 200, {}, b'{"skerrows": "2.0.0", "pad": "' + b"x" * (80 * 1024) + b'"}'
        if mode == "oversized-chunked":
            return 200, {"chunked": "1"}, b'{"skerrows": "2.0.0", "pad": "' + b"x" * (80 * 1024) + b'"}'
        if mode == "deep":
            return 200, {}, b'{"skerrows": "2.0.0", "x": ' + b"[" * 60000 + b"]" * 60000 + b"}"
        if mode == "just-deep-enough":
            return 200, {}, b'{"skerrows": "2.0.0", "x": ' + b"[" * 15 + b"]" * 15 + b"}"
        if mode == "to-plain-http":
            return 302, {"Location": "http://localhost:%d/versions.json" % plain_port}, b""
        if mode == "to-other-host":
            if host.startswith("127.0.0.1"):
                return 200, {}, GOOD
            return 302, {"Location": "https://127.0.0.1:%d/versions.json" % port}, b""
        if mode.startswith("redirects-"):
            hops = int(mode.split("-")[1])
            step = 0 if path == "/versions.json" else int(path.strip("/").split("-")[1])
            if step < hops:
                return 302, {"Location": "/hop-%d" % (step + 1)}, b""
            return 200, {}, GOOD
        return 500, {}, b""
    return answer


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    answer = None

    def do_GET(self):
        status, headers, body = self.answer(self.path, self.headers.get("Host", ""))
        if self.server.mode == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.flush()
            time.sleep(3600)
            return
        self.send_response(status)
        chunked = headers.pop("chunked", None)
        for k, v in headers.items():
            self.send_header(k, v)
        if chunked:
            # No length up front: the size is known only as the chunks arrive.
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(body), 8192):
                part = body[i:i + 8192]
                self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    def log_message(self, *args):
        pass


class LoggingServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    context = None

    def get_request(self):
        # Counted before the handshake, so a refused certificate still shows as a connection.
        sock, addr = self.socket.accept()
        with open(self.log, "a") as f:
            f.write("connection\n")
        if self.context is not None:
            sock = self.context.wrap_socket(sock, server_side=True)
        return sock, addr


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pki", required=True)
    p.add_argument("--mode", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--certificate", default="server")
    a = p.parse_args()
    sys.stderr = open(os.devnull, "w")

    make_pki(a.pki)

    if a.mode == "silent":
        # Accepts connections and never says a word.
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        print(listener.getsockname()[1], flush=True)
        held = []
        while True:
            conn, _ = listener.accept()
            held.append(conn)
            with open(a.log, "a") as f:
                f.write("connection\n")

    plain = LoggingServer(("127.0.0.1", 0), Handler)
    plain.log = a.log
    plain.mode = "good"
    plain_port = plain.server_address[1]
    plain.RequestHandlerClass = type("PlainHandler", (Handler,), {"answer": staticmethod(answers("good", 0, 0))})

    server = LoggingServer(("127.0.0.1", 0), Handler)
    server.log = a.log
    server.mode = a.mode
    port = server.server_address[1]
    server.RequestHandlerClass = type("ModeHandler", (Handler,), {"answer": staticmethod(answers(a.mode, port, plain_port))})

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(a.pki, a.certificate + ".pem"), os.path.join(a.pki, a.certificate + ".key"))
    server.context = ctx

    threading.Thread(target=plain.serve_forever, daemon=True).start()
    print(port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
