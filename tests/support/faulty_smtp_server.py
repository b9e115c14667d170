"""An SMTP peer that misbehaves in one chosen way, on 127.0.0.1 and a free port.

Usage: faulty_smtp_server.py MODE

MODE is one of:
    silent              accepts the connection and never says a word
    drip-greeting       sends an endless greeting of continuation lines, a byte at a time
    drop-at-greeting    closes the connection instead of greeting
    drop-at-ehlo, drop-at-mail, drop-at-rcpt, drop-at-data
                        closes the connection when that command arrives
    drop-after-body     takes the message and closes instead of answering it
    stall-at-rcpt       never answers RCPT TO
    stall-after-body    takes the message and never answers it
    stall-at-quit       takes the message, answers it, and never answers QUIT

Every other step is answered as a plain server without extensions would. Prints the port on its
first stdout line once it accepts connections; stops on SIGTERM or when its standard input closes.
"""

import asyncio
import os
import signal
import sys
import threading

COMMAND_STEPS = {b"EHLO": "ehlo", b"HELO": "ehlo", b"MAIL": "mail", b"RCPT": "rcpt",
                 b"DATA": "data", b"QUIT": "quit"}


async def forever():
    await asyncio.Event().wait()


async def drip(writer):
    while True:
        for byte in b"220-quenvar-test is slow to greet\r\n":
            writer.write(bytes([byte]))
            await writer.drain()
            await asyncio.sleep(0.05)


async def read_body(reader):
    while True:
        line = await reader.readline()
        if not line or line == b".\r\n":
            return


def make_session(mode):
    async def session(reader, writer):
        try:
            await converse(mode, reader, writer)
        except (ConnectionError, asyncio.IncompleteReadError):
            pass
        finally:
            writer.close()

    return session


async def converse(mode, reader, writer):
    if mode == "silent":
        await forever()
    if mode == "drip-greeting":
        await drip(writer)
    if mode == "drop-at-greeting":
        return
    writer.write(b"220 quenvar-test ready\r\n")
    while True:
        line = await reader.readline()
        if not line:
            return
        verb = line.split(b" ")[0].strip().upper()
        step = COMMAND_STEPS.get(verb, "")
        if mode == "drop-at-" + step:
            return
        if mode == "stall-at-" + step:
            await forever()
        if step == "data":
            writer.write(b"354 End data with <CR><LF>.<CR><LF>\r\n")
            await writer.drain()
            await read_body(reader)
            if mode == "drop-after-body":
                return
            if mode == "stall-after-body":
                await forever()
            writer.write(b"250 OK queued\r\n")
        elif step == "quit":
            writer.write(b"221 Bye\r\n")
            await writer.drain()
            return
        elif step == "ehlo":
            writer.write(b"250 quenvar-test\r\n")
        else:
            writer.write(b"250 OK\r\n")
        await writer.drain()


def main():
    mode = sys.argv[1]
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(
        asyncio.start_server(make_session(mode), host="127.0.0.1", port=0))
    print(server.sockets[0].getsockname()[1], flush=True)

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
