"""SMTP server for tests: aiosmtpd on 127.0.0.1 and a free port.

Usage: smtp_server.py MAIL_FOLDER [USER PASSWORD]

Prints the port on its first stdout line once it accepts connections. Offers AUTH LOGIN and
PLAIN without TLS; a login succeeds only with USER and PASSWORD. Each message is written to
MAIL_FOLDER/NNNNNN.msg:

    MAIL FROM:<address>
    RCPT TO:<address>          (one line per recipient)
    AUTH:<mechanism> <login>   (empty after the colon when the client did not log in)
    <empty line>
    <the DATA as received>

Stops on SIGTERM or when its standard input closes.
"""

import asyncio
import os
import signal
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
        head += "AUTH:%s\n\n" % auth
        content = envelope.original_content or envelope.content
        if isinstance(content, str):
            content = content.encode("utf-8", "surrogateescape")
        name = os.path.join(self.folder, "%06d.msg" % self.count)
        with open(name + ".tmp", "wb") as out:
            out.write(head.encode("utf-8", "surrogateescape") + content)
        os.rename(name + ".tmp", name)
        return "250 OK"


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


def main():
    folder = sys.argv[1]
    user = sys.argv[2] if len(sys.argv) > 3 else None
    password = sys.argv[3] if len(sys.argv) > 3 else None
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Recorder(folder)
    authenticator = make_authenticator(user, password)

    def factory():
        return SMTP(
            handler,
            hostname="quenvar-test",
            authenticator=authenticator,
            auth_require_tls=False,
            loop=loop,
        )

    server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=0))
    port = server.sockets[0].getsockname()[1]
    print(port, flush=True)

    loop.add_signal_handler(signal.SIGTERM, loop.stop)

    def watch_stdin():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
