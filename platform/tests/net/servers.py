#!/usr/bin/python3
"""Loopback servers for the internet tests. Each binds 127.0.0.1 on a free
port, prints "PORT <n>" on its first line and serves until it is killed.

  servers.py ftp ROOT USER PASSWORD [--no-mlsd] [--listing FILE] [--endless-listing]
  servers.py capture LOGFILE [USER PASSWORD]
  servers.py hostile MODE
"""
import base64
import io
import json
import logging
import socket
import sys
import threading
import time
import urllib.parse


def announce(port):
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()


def ftp_server(argv):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    root, user, password = argv[0], argv[1], argv[2]
    opts = argv[3:]
    logging.basicConfig(level=logging.ERROR)
    logging.getLogger("pyftpdlib").setLevel(logging.ERROR)
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = auth
    Handler.banner = "ready"
    if "--no-mlsd" in opts:
        # as an older server: no MLSD/MLST in the command table, so neither in FEAT
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    if "--listing" in opts:
        canned = open(opts[opts.index("--listing") + 1], "rb").read()

        def ftp_LIST(self, path):
            self.push_dtp_data(canned, isproducer=False, cmd="LIST")
            return path

        Handler.ftp_LIST = ftp_LIST
        Handler.proto_cmds = {k: v for k, v in Handler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    if "--endless-listing" in opts:

        class Endless:
            def more(self):
                return b"x" * 65536

        def ftp_LIST(self, path):
            self.push_dtp_data(Endless(), isproducer=True, cmd="LIST")
            return path

        Handler.ftp_LIST = ftp_LIST
        Handler.proto_cmds = {k: v for k, v in Handler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    server = FTPServer(("127.0.0.1", 0), Handler)
    announce(server.address[1])
    server.serve_forever()


def capture_server(argv):
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
    from werkzeug.formparser import parse_form_data

    logpath = argv[0]
    credentials = None
    if len(argv) >= 3:
        credentials = "Basic " + base64.b64encode(("%s:%s" % (argv[1], argv[2])).encode()).decode()
    lock = threading.Lock()

    def record(entry):
        with lock, open(logpath, "a") as f:
            f.write(json.dumps(entry) + "\n")

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        drop_next = False

        def log_message(self, *args):
            pass

        def reply(self, code, body=b"ok", extra=()):
            self.send_response(code)
            for k, v in extra:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def handle_any(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length else b""
            entry = {
                "method": self.command,
                "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "length": len(body),
                "body": base64.b64encode(body).decode(),
                "auth": self.headers.get("Authorization"),
                "client": self.client_address[1],
            }
            if self.drop_next:
                # the connection was kept; this request gets no answer
                entry["dropped"] = True
                record(entry)
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            ctype = self.headers.get("Content-Type", "")
            if ctype.startswith("multipart/form-data"):
                environ = {
                    "wsgi.input": io.BytesIO(body),
                    "CONTENT_LENGTH": str(len(body)),
                    "CONTENT_TYPE": ctype,
                    "REQUEST_METHOD": "POST",
                }
                _, form, files = parse_form_data(environ)
                entry["fields"] = {k: v for k, v in form.items()}
                entry["files"] = [
                    {
                        "field": name,
                        "filename": fs.filename,
                        "type": fs.content_type,
                        "data": base64.b64encode(fs.read()).decode(),
                    }
                    for name, fs in files.items(multi=True)
                ]
            elif ctype.startswith("application/x-www-form-urlencoded"):
                entry["form"] = urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True)
            if self.path.startswith("/auth") and credentials is not None:
                if self.headers.get("Authorization") != credentials:
                    entry["status"] = 401
                    record(entry)
                    self.reply(401, b"who?", [("WWW-Authenticate", 'Basic realm="t"')])
                    return
            if self.path.startswith("/proxyauth"):
                entry["status"] = 407
                record(entry)
                self.reply(407, b"proxy?", [("Proxy-Authenticate", 'Basic realm="p"')])
                return
            if self.path.startswith("/drop-next"):
                self.drop_next = True
            if self.path.startswith("/status/"):
                code = int(self.path.split("/")[2])
                entry["status"] = code
                record(entry)
                self.reply(code, b"status %d" % code)
                return
            entry["status"] = 200
            record(entry)
            self.reply(200, b"ok " + self.command.encode() + b" " + self.path.encode())

        do_GET = do_PUT = do_POST = do_DELETE = handle_any

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    announce(server.server_address[1])
    server.serve_forever()


def hostile_server(argv):
    mode = argv[0]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    announce(listener.getsockname()[1])

    def read_request(conn):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return data
            data += chunk
        return data

    def serve(conn):
        try:
            if mode == "ftp-endless-reply":
                conn.sendall(b"220 ")
                while True:
                    conn.sendall(b"x" * 65536)
            elif mode == "ftp-silent":
                time.sleep(3600)
            elif mode == "http-short-body":
                read_request(conn)
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"y" * 1000)
            elif mode == "http-stalled-body":
                read_request(conn)
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"y" * 1000)
                time.sleep(3600)
            elif mode == "http-close":
                read_request(conn)
            elif mode == "http-cut-headers":
                read_request(conn)
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Le")
            elif mode == "http-endless-header":
                read_request(conn)
                conn.sendall(b"HTTP/1.1 200 OK\r\nX-Long: ")
                while True:
                    conn.sendall(b"z" * 65536)
            elif mode == "http-chunked":
                # a well-formed chunked answer, then the connection kept
                while True:
                    if not read_request(conn):
                        break
                    conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                    for i in range(50):
                        piece = (b"%d," % i) * (i + 1)
                        conn.sendall(b"%x\r\n%s\r\n" % (len(piece), piece))
                    conn.sendall(b"0\r\n\r\n")
            elif mode == "http-garbage":
                read_request(conn)
                conn.sendall(b"\x00\x01garbage that is no status line\r\n\r\n")
        except OSError:
            pass
        finally:
            conn.close()

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    kind = sys.argv[1]
    {"ftp": ftp_server, "capture": capture_server, "hostile": hostile_server}[kind](sys.argv[2:])
