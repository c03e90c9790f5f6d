#!/usr/bin/python3
"""A scripted HTTPS server for the WebDAV client tests: it answers each request from a script of
rules and records every request it receives, so tests can give replies that no real server gives
(wrong codes, malformed XML, other hosts' hrefs, dropped or stalled transfers).

Usage: scripted_dav_server.py CERT KEY SCRIPT LOG [PORT]
SCRIPT is JSON: {"tls13_only": bool, "user": "u", "password": "p", "rules": [rule, ...]}.
A rule matches "method" and "path" (either may be omitted) and answers "status" with "reason",
"body" and "headers"; "action" may be "drop" (close without answering), "drop_body" (send half
the body, then close), "drop_request" (close after reading half the request body, logged with
"dropped": true), "stall" (answer nothing for a minute) or "stall_body" (send half the body, then
nothing for a minute). A rule with "times": N is used N times. A rule may instead match a
request whose "Destination" header ends in "destination" (a MOVE or COPY to that name).
Unmatched: 404, or with "upstream": "host:port" in the script, the request is passed on to that
plain-HTTP WebDAV server and its answer comes back (the server is then a proxy that injects faults);
in a PROPFIND reply passed on, each resource whose name begins "unreadable-" gets a date that no
calendar has.
Each request is appended to LOG as one JSON line. "ready" is printed once listening.
"""
import base64
import http.client
import http.server
import json
import re
import socket
import ssl
import sys
import threading
import time

cert, key, script_file, log_file = sys.argv[1:5]
port = int(sys.argv[5]) if len(sys.argv) > 5 else 443
with open(script_file) as f:
    script = json.load(f)
lock = threading.Lock()


def break_unreadable(payload):
    def broken(match):
        block = match.group(0)
        if not re.search(rb"<(?:[A-Za-z0-9]+:)?href>[^<]*/unreadable-[^<]*</", block):
            return block
        return re.sub(rb"(<(?:[A-Za-z0-9]+:)?getlastmodified>)[^<]*", rb"\1Thu, 31 Feb 2020 03:04:05 GMT", block)
    return re.sub(rb"<((?:[A-Za-z0-9]+:)?)response>.*?</\1response>", broken, payload, flags=re.S | re.I)


def take_rule(method, path, destination):
    with lock:
        for rule in script.get("rules", []):
            if rule.get("method", method) != method or rule.get("path", path) != path:
                continue
            if "destination" in rule and not destination.endswith(rule["destination"]):
                continue
            if "times" in rule:
                if rule["times"] <= 0:
                    continue
                rule["times"] -= 1
            return rule
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.answer
        raise AttributeError(name)

    def authorized(self):
        if "user" not in script:
            return True
        expected = base64.b64encode(f"{script['user']}:{script['password']}".encode()).decode()
        return self.headers.get("Authorization", "") == "Basic " + expected

    def answer(self):
        rule = take_rule(self.command, self.path, self.headers.get("Destination", "")) or {}
        length = int(self.headers.get("Content-Length", "0") or 0)
        dropped = rule.get("action") == "drop_request"
        body = self.rfile.read(length // 2 if dropped else length) if length else b""
        with lock, open(log_file, "a") as log:
            log.write(json.dumps({"method": self.command, "path": self.path,
                                  "headers": dict(self.headers.items()),
                                  "body": body.decode("latin-1"), "dropped": dropped}) + "\n")
        if dropped:
            self.close_now()
            return
        action = rule.get("action")
        if action == "drop":
            self.close_now()
            return
        if action == "stall":
            time.sleep(60)
            self.close_now()
            return
        if not self.authorized():
            self.send(401, "Unauthorized", b"", {"WWW-Authenticate": 'Basic realm="test"'})
            return
        if not rule and "upstream" in script:
            self.pass_on(body)
            return
        if not rule:
            self.send(404, "Not Found", b"", {})
            return
        payload = rule.get("body", "").encode("utf-8")
        if action in ("drop_body", "stall_body"):
            self.send_response(rule.get("status", 200), rule.get("reason"))
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload[: len(payload) // 2])
            self.wfile.flush()
            if action == "stall_body":
                time.sleep(60)
            self.close_now()
            return
        self.send(rule.get("status", 200), rule.get("reason"), payload, rule.get("headers", {}))

    def pass_on(self, body):
        upstream = http.client.HTTPConnection(script["upstream"], timeout=60)
        headers = {name: value for name, value in self.headers.items() if name.lower() != "connection"}
        if "Destination" in headers:
            headers["Destination"] = headers["Destination"].replace("https://", "http://", 1)
        upstream.request(self.command, self.path, body=body, headers=headers)
        reply = upstream.getresponse()
        payload = reply.read()
        if self.command == "PROPFIND":
            payload = break_unreadable(payload)
        passed = {name: value for name, value in reply.getheaders()
                  if name.lower() not in ("content-length", "transfer-encoding", "connection")}
        self.send(reply.status, reply.reason, payload, passed)
        upstream.close()

    def send(self, status, reason, payload, headers):
        self.send_response(status, reason)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def close_now(self):
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
if script.get("tls13_only"):
    context.minimum_version = ssl.TLSVersion.TLSv1_3
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
server.daemon_threads = True
server.socket = context.wrap_socket(server.socket, server_side=True)
print("ready", flush=True)
server.serve_forever()
