"""SMTP server for tests: aiosmtpd on 127.0.0.1 and a free port.

Usage: smtp_server.py MAIL_FOLDER [--user USER --password PASSWORD] [--starttls | --starttls-broken]

Prints the port on its first stdout line once it accepts connections. Offers AUTH LOGIN and
PLAIN; a login succeeds only with USER and PASSWORD. With --starttls it also offers STARTTLS
with a self-signed certificate made with openssl in MAIL_FOLDER (plain mail is still taken); with
--starttls-broken it offers STARTTLS but no TLS handshake succeeds.
Each message is written to MAIL_FOLDER/NNNNNN.msg:

    MAIL FROM:<address>
    RCPT TO:<address>          (one line per recipient)
    AUTH:<mechanism> <login>   (empty after the colon when the client did not log in)
    TLS:<yes or no>            (whether the session went through STARTTLS)
    <empty line>
    <the DATA as received>

and each attachment of a MIME message, decoded, to MAIL_FOLDER/NNNNNN.att.K (K from 1):

    <file name>
    <content type>
    <the decoded bytes>

Stops on SIGTERM or when its standard input closes.
"""

import argparse
import asyncio
import email
import email.policy
import os
import signal
import ssl
import subprocess
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        auth = ""
        if session.authenticated and isinstance(session.auth_data, dict):
            auth = "%s %s" % (session.auth_data["mechanism"], session.auth_data["login"])
        head = "MAIL FROM:%s\n" % envelope.mail_from
        head += "".join("RCPT TO:%s\n" % rcpt for rcpt in envelope.rcpt_tos)
        head += "AUTH:%s\n" % auth
        head += "TLS:%s\n\n" % ("yes" if session.ssl is not None else "no")
        content = envelope.original_content or envelope.content
        if isinstance(content, str):
            content = content.encode("utf-8", "surrogateescape")
        name = os.path.join(self.folder, "%06d" % self.count)
        self.write_attachments(name, content)
        with open(name + ".msg.tmp", "wb") as out:
            out.write(head.encode("utf-8", "surrogateescape") + content)
        os.rename(name + ".msg.tmp", name + ".msg")
        return "250 OK"

    @staticmethod
    def write_attachments(name, content):
        message = email.message_from_bytes(content, policy=email.policy.default)
        for number, part in enumerate(message.iter_attachments(), start=1):
            head = "%s\n%s\n" % (part.get_filename() or "", part.get_content_type())
            with open("%s.att.%d" % (name, number), "wb") as out:
                out.write(head.encode("utf-8") + part.get_payload(decode=True))


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        if (
            user is not None
            and isinstance(auth_data, LoginPassword)
            and auth_data.login.decode("utf-8", "replace") == user
            and auth_data.password.decode("utf-8", "replace") == password
        ):
            return AuthResult(
                success=True, auth_data={"mechanism": mechanism, "login": user}
            )
        # handled=False makes the server answer 535 instead of dropping the connection.
        return AuthResult(success=False, handled=False)

    return authenticate


def self_signed_context(folder, broken=False):
    cert = os.path.join(folder, "server.crt")
    key = os.path.join(folder, "server.key")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
         "-subj", "/CN=quenvar-test", "-keyout", key, "-out", cert],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
    )
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    if broken:
        # Clients of today refuse TLS 1.0 at their default security level: every handshake fails.
        context.minimum_version = ssl.TLSVersion.TLSv1
        context.maximum_version = ssl.TLSVersion.TLSv1
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--starttls", action="store_true")
    parser.add_argument("--starttls-broken", action="store_true")
    args = parser.parse_args()

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Recorder(args.folder)
    authenticator = make_authenticator(args.user, args.password)
    tls_context = None
    if args.starttls or args.starttls_broken:
        tls_context = self_signed_context(args.folder, broken=args.starttls_broken)

    def factory():
        return SMTP(
            handler,
            hostname="quenvar-test",
            authenticator=authenticator,
            auth_require_tls=False,
            tls_context=tls_context,
            loop=loop,
        )

    server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=0))
    port = server.sockets[0].getsockname()[1]
    print(port, flush=True)

    shutdown = loop.create_future()

    def stop():
        if not shutdown.done():
            shutdown.set_result(None)

    loop.add_signal_handler(signal.SIGTERM, stop)

    def watch_stdin():
        # The raw descriptor: a buffered read would hold a lock that interpreter shutdown wants.
        while os.read(sys.stdin.fileno(), 4096):
            pass
        loop.call_soon_threadsafe(stop)

    threading.Thread(target=watch_stdin, daemon=True).start()
    loop.run_until_complete(shutdown)
    server.close()
    sessions = asyncio.all_tasks(loop)
    for session in sessions:
        session.cancel()
    loop.run_until_complete(asyncio.gather(*sessions, return_exceptions=True))


if __name__ == "__main__":
    main()
