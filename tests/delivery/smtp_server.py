#!/usr/bin/python3
"""A mail submission server for the delivery tests, on loopback: aiosmtpd with implicit TLS or STARTTLS,
or no TLS at all,
login (LOGIN and PLAIN) with one user whose password comes from the environment (TEST_SMTP_PASSWORD), a
size limit, and per recipient a refusal (550), a temporary refusal given once (450), or a connection that
drops after the message's data; or the whole server busy (421 to every MAIL FROM), or the first message's
data answered late. Every accepted message is saved in the folder as <n>.eml, with <n>.txt (its
envelope and headers, one "name: value" a line), <n>.body (the text part) and <n>.pdf (the attachment's
decoded bytes). events.log records each login, recipient and message. Prints "PORT <n>" once listening on
a free port; stops on SIGTERM."""

import argparse
import asyncio
import email
import email.policy
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def arguments():
    p = argparse.ArgumentParser()
    p.add_argument("--tls", choices=["implicit", "starttls", "none"], required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--folder", required=True)
    p.add_argument("--size-limit", type=int, default=1 << 20)
    p.add_argument("--refuse", default="", help="recipient refused with 550")
    p.add_argument("--defer-once", default="", help="recipient refused with 450 the first time")
    p.add_argument("--busy", action="store_true", help="every MAIL FROM refused with 421")
    p.add_argument("--slow-data", type=float, default=0, help="the first message's data answered this late")
    p.add_argument("--drop-after-data", default="", help="recipient whose message gets no answer")
    p.add_argument("--only-auth", default="", help="offer only this mechanism")
    return p.parse_args()


def write_file(path, data):
    """The file appears whole under its name."""
    temp = path + ".part"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


class Handler:
    def __init__(self, args):
        self.args = args
        self.password = os.environ.get("TEST_SMTP_PASSWORD", "").encode()
        self.deferred = False
        self.slowed = False
        self.count = 0

    def event(self, text):
        with open(os.path.join(self.args.folder, "events.log"), "a", encoding="utf-8") as f:
            f.write(text + "\n")

    def authenticate(self, server, session, envelope, mechanism, data):
        ok = (isinstance(data, LoginPassword) and data.login == self.args.user.encode() and
              data.password == self.password)
        self.event(f"auth {mechanism} {'ok' if ok else 'refused'}")
        return AuthResult(success=ok, handled=False)

    async def handle_MAIL(self, server, session, envelope, address, options):
        if self.args.busy:
            self.event(f"mail {address} 421")
            return "421 4.3.2 Servizio temporaneamente non disponibile"
        envelope.mail_from = address
        envelope.mail_options.extend(options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address == self.args.refuse:
            self.event(f"rcpt {address} 550")
            return "550 5.1.1 <" + address + ">: casella inesistente"
        if address == self.args.defer_once and not self.deferred:
            self.deferred = True
            self.event(f"rcpt {address} 450")
            return "450 4.2.1 Casella occupata, riprovare piu' tardi"
        self.event(f"rcpt {address} 250")
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.drop_after_data in envelope.rcpt_tos:
            self.event(f"drop {envelope.rcpt_tos[0]}")
            server.transport.abort()
            return None
        if self.args.slow_data and not self.slowed:
            self.slowed = True
            self.event(f"slow {envelope.rcpt_tos[0]}")
            await asyncio.sleep(self.args.slow_data)
        self.count += 1
        n = self.count
        base = os.path.join(self.args.folder, str(n))
        write_file(base + ".eml", envelope.content)
        self.summarise(base, envelope)
        self.event(f"data {n} {' '.join(envelope.rcpt_tos)}")
        return f"250 2.0.0 Ok: queued as T{n:05d}"

    def summarise(self, base, envelope):
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        lines = [f"mail-from: {envelope.mail_from}", f"rcpt-to: {' '.join(envelope.rcpt_tos)}"]
        for name in ["From", "To", "Subject", "Message-ID", "Date", "MIME-Version", "X-TipoRicevuta", "Bcc",
                     "Cc"]:
            for value in msg.get_all(name, []):
                lines.append(f"{name.lower()}: {value}")
        lines.append(f"content-type: {msg.get_content_type()}")
        parts = list(msg.iter_parts()) if msg.is_multipart() else [msg]
        lines.append(f"parts: {len(parts)}")
        for part in parts:
            if part.get_content_type() == "text/plain" and part.get_filename() is None:
                lines.append(f"body-charset: {part.get_content_charset()}")
                write_file(base + ".body", part.get_content().encode("utf-8"))
            else:
                lines.append(f"attachment-type: {part.get_content_type()}")
                lines.append(f"attachment-name: {part.get_filename()}")
                lines.append(f"attachment-disposition: {part.get_content_disposition()}")
                write_file(base + ".pdf", part.get_payload(decode=True))
        write_file(base + ".txt", ("\n".join(lines) + "\n").encode("utf-8"))


async def serve(args):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    handler = Handler(args)
    implicit = args.tls == "implicit"
    starttls = args.tls == "starttls"
    exclude = [m for m in ["LOGIN", "PLAIN"] if args.only_auth and m != args.only_auth]

    def factory():
        return SMTP(handler, hostname="posta.test", data_size_limit=args.size_limit,
                    tls_context=context if starttls else None, require_starttls=starttls,
                    auth_required=True, auth_require_tls=starttls, auth_exclude_mechanism=exclude,
                    authenticator=handler.authenticate)

    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, host="127.0.0.1", port=0,
                                      ssl=context if implicit else None)
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    await stop.wait()
    server.close()


def main():
    args = arguments()
    os.makedirs(args.folder, exist_ok=True)
    asyncio.run(serve(args))


if __name__ == "__main__":
    sys.exit(main())
