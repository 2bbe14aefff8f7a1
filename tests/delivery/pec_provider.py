#!/usr/bin/python3
"""The PEC provider of the delivery tests: for a message the test submission server accepted (its <n>.eml),
the receipts a provider sends back to the sender, each signed with `openssl smime -sign` by the test
signing certificate, with the headers X-Ricevuta and X-Riferimento-Message-ID, the receipt's text and its
daticert.xml (and, for a delivery, the original message), dropped into the sender's Maildir (tmp/, then
new/) with CR LF line ends. Each --kind is one receipt, in order; --error is the provider's reason of an
error receipt (errore-esteso). --reference replaces the Message-ID the receipts refer to. --unsigned makes
a forgery without a signature; another --cert and --key, one signed by someone else."""

import argparse
import base64
import email
import email.policy
import os
import socket
import subprocess
import sys
import tempfile
import time
import uuid
from email.utils import formatdate
from xml.sax.saxutils import escape

PROVIDER = "posta-certificata@pec.test"

TEXTS = {
    "accettazione": ("ACCETTAZIONE", "e' stato accettato dal sistema ed inoltrato"),
    "non-accettazione": ("AVVISO DI NON ACCETTAZIONE", "non e' stato accettato"),
    "presa-in-carico": ("PRESA IN CARICO", "e' stato preso in carico"),
    "avvenuta-consegna": ("CONSEGNA", "e' stato consegnato nella casella di destinazione"),
    "errore-consegna": ("AVVISO DI MANCATA CONSEGNA", "non e' stato consegnato"),
    "preavviso-errore-consegna": ("AVVISO DI MANCATA CONSEGNA PER SUP. TEMPO MASSIMO",
                                  "non risulta consegnato entro le prime 12 ore"),
    "rilevazione-virus": ("PROBLEMA DI SICUREZZA", "contiene un virus"),
}
ERRORS = {"errore-consegna": "no-dest", "non-accettazione": "altro", "rilevazione-virus": "virus",
          "preavviso-errore-consegna": "altro"}


def arguments():
    p = argparse.ArgumentParser()
    p.add_argument("--message", required=True, help="the accepted message, as the server saved it")
    p.add_argument("--maildir", required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--kind", action="append", required=True, choices=sorted(TEXTS))
    p.add_argument("--error", default="")
    p.add_argument("--reference", default="")
    p.add_argument("--unsigned", action="store_true", help="a forgery: the receipt without a signature")
    return p.parse_args()


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def daticert(kind, msg, reference, error):
    now = time.localtime()
    recipient = msg["To"] or ""
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<postacert tipo="{kind}" errore="{ERRORS.get(kind, "nessuno") if error else "nessuno"}">',
        "  <intestazione>",
        f"    <mittente>{escape(str(msg['From'] or ''))}</mittente>",
        f'    <destinatari tipo="certificato">{escape(recipient)}</destinatari>',
        f"    <risposte>{escape(str(msg['From'] or ''))}</risposte>",
        f"    <oggetto>{escape(str(msg['Subject'] or ''))}</oggetto>",
        "  </intestazione>",
        "  <dati>",
        "    <gestore-emittente>Gestore PEC di prova</gestore-emittente>",
        f'    <data zona="{time.strftime("%z", now)}">',
        f"      <giorno>{time.strftime('%d/%m/%Y', now)}</giorno>",
        f"      <ora>{time.strftime('%H:%M:%S', now)}</ora>",
        "    </data>",
        f"    <identificativo>opec.{uuid.uuid4().hex}@pec.test</identificativo>",
        f"    <msgid>{escape(reference)}</msgid>",
    ]
    if kind == "avvenuta-consegna":
        lines += ['    <ricevuta tipo="completa"/>', f"    <consegna>{escape(recipient)}</consegna>"]
    if error:
        lines.append(f"    <errore-esteso>{escape(error)}</errore-esteso>")
    lines += ["  </dati>", "</postacert>", ""]
    return "\r\n".join(lines).encode("utf-8")


def signed_body(kind, msg, raw, reference, error, args):
    title, what = TEXTS[kind]
    boundary = "----=_Part_" + uuid.uuid4().hex
    text = (f"Ricevuta: {title}\r\n\r\nIl messaggio \"{msg['Subject']}\" proveniente da \"{msg['From']}\" "
            f"ed indirizzato a \"{msg['To']}\" {what}.\r\nIdentificativo messaggio: {reference}\r\n")
    if error:
        text += f"Errore: {error}\r\n"
    xml = base64.encodebytes(daticert(kind, msg, reference, error)).replace(b"\n", b"\r\n")
    parts = [
        b"Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text.encode(),
        b'Content-Type: application/xml; name="daticert.xml"\r\nContent-Transfer-Encoding: base64\r\n'
        b'Content-Disposition: inline; filename="daticert.xml"\r\n\r\n' + xml,
    ]
    if kind == "avvenuta-consegna":
        parts.append(b'Content-Type: message/rfc822; name="postacert.eml"\r\n'
                     b'Content-Disposition: inline; filename="postacert.eml"\r\n\r\n' + raw)
    inner = f'Content-Type: multipart/mixed; boundary="{boundary}"\r\n\r\n'.encode()
    for part in parts:
        inner += f"--{boundary}\r\n".encode() + part + b"\r\n"
    inner += f"--{boundary}--\r\n".encode()
    if args.unsigned:
        return inner
    with tempfile.NamedTemporaryFile() as source:
        source.write(inner)
        source.flush()
        return subprocess.run(["openssl", "smime", "-sign", "-binary", "-crlfeol", "-in", source.name,
                               "-signer", args.cert, "-inkey", args.key], check=True,
                              stdout=subprocess.PIPE).stdout


def receipt(kind, msg, raw, args):
    reference = args.reference or str(msg["Message-ID"])
    title, _ = TEXTS[kind]
    subject = raw_header(raw, "Subject")
    headers = [
        f"Return-Path: <{PROVIDER}>",
        f"Date: {formatdate(localtime=True)}",
        f'From: "Per conto di: {msg["From"]}" <{PROVIDER}>' if kind != "accettazione" else f"From: {PROVIDER}",
        f"To: {msg['From']}",
        f"Subject: {title}: {subject}",
        f"Message-ID: <opec.{uuid.uuid4().hex}@pec.test>",
        f"X-Ricevuta: {kind}",
        f"X-Riferimento-Message-ID: {reference}",
    ]
    if kind == "avvenuta-consegna":
        headers.append("X-TipoRicevuta: completa")
    signed = signed_body(kind, msg, raw, reference, args.error, args)
    # openssl ends the signature's base64 lines with LF alone: CR LF throughout, as the mailbox serves it.
    signed = signed.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    return ("\r\n".join(headers) + "\r\n").encode() + signed


def raw_header(raw, name):
    """The header as it went on the wire, unfolded: encoded words stay encoded."""
    head = raw.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace")
    value = None
    for line in head.split("\r\n"):
        if value is not None and line[:1] in (" ", "\t"):
            value += line
        elif value is not None:
            break
        elif line.lower().startswith(name.lower() + ":"):
            value = line[len(name) + 1:].strip()
    return value or ""


def drop(maildir, data):
    """Into tmp/, then renamed into new/: the Maildir way, so the server never sees half a message."""
    name = f"{time.time():.6f}.P{os.getpid()}Q{uuid.uuid4().hex[:8]}.{socket.gethostname()}"
    temp = os.path.join(maildir, "tmp", name)
    with open(temp, "wb") as f:
        f.write(data)
    os.chmod(temp, 0o644)
    os.replace(temp, os.path.join(maildir, "new", name))


def main():
    args = arguments()
    with open(args.message, "rb") as f:
        raw = crlf(f.read().decode("latin-1")).encode("latin-1")
    msg = email.message_from_bytes(raw, policy=email.policy.compat32)
    for kind in args.kind:
        drop(args.maildir, receipt(kind, msg, raw, args))
        time.sleep(0.002)  # distinct arrival order
    return 0


if __name__ == "__main__":
    sys.exit(main())
