#!/usr/bin/env python3
"""Opens a sealed bug-report container with the intake's private key, as the
intake does, and unpacks the archive inside it.

    open_report.py PRIVATE_KEY_HEX CONTAINER OUT_FOLDER [--raw]

Writes OUT_FOLDER/archive (the archive byte for byte) and, unless --raw is
given, unpacks that gzip-compressed tar into OUT_FOLDER/files. Exits 1 with a
sentence on standard error when the container does not open.

Written apart from the program's seal on python3-cryptography; HChaCha20 is
done here by hand, since the library offers only the 12-byte-nonce AEAD.
"""

import hashlib
import hmac
import os
import struct
import sys
import tarfile

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives import serialization

MAGIC = b"QVBR1\n"
INFO = b"quorvane-bug-report-v1"


def rotl(v, n):
    return ((v << n) & 0xFFFFFFFF) | (v >> (32 - n))


def quarter(s, a, b, c, d):
    s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 16)
    s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 12)
    s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 8)
    s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 7)


def hchacha20(key, nonce16):
    s = list(struct.unpack("<4I", b"expand 32-byte k")) + list(struct.unpack("<8I", key)) + \
        list(struct.unpack("<4I", nonce16))
    for _ in range(10):
        quarter(s, 0, 4, 8, 12); quarter(s, 1, 5, 9, 13); quarter(s, 2, 6, 10, 14); quarter(s, 3, 7, 11, 15)
        quarter(s, 0, 5, 10, 15); quarter(s, 1, 6, 11, 12); quarter(s, 2, 7, 8, 13); quarter(s, 3, 4, 9, 14)
    return struct.pack("<8I", *(s[0:4] + s[12:16]))


def open_container(private_key, container):
    if len(container) < 78:
        raise ValueError("the container is shorter than 78 bytes")
    ephemeral = container[6:38]
    nonce = container[38:62]
    secret = X25519PrivateKey.from_private_bytes(private_key)
    intake_public = secret.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    shared = secret.exchange(X25519PublicKey.from_public_bytes(ephemeral))
    prk = hmac.new(ephemeral + intake_public, shared, hashlib.sha256).digest()
    key = hmac.new(prk, INFO + b"\x01", hashlib.sha256).digest()
    subkey = hchacha20(key, nonce[:16])
    return ChaCha20Poly1305(subkey).decrypt(b"\0\0\0\0" + nonce[16:], container[62:], b"")


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    private_key = bytes.fromhex(argv[1])
    with open(argv[2], "rb") as f:
        container = f.read()
    out = argv[3]
    try:
        archive = open_container(private_key, container)
    except (InvalidTag, ValueError) as e:
        sys.stderr.write("the container does not open: %s\n" % (e or "the tag does not match"))
        return 1
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "archive"), "wb") as f:
        f.write(archive)
    if "--raw" not in argv[4:]:
        files = os.path.join(out, "files")
        with tarfile.open(os.path.join(out, "archive"), "r:gz") as tar:
            tar.extractall(files, filter="data") if hasattr(tarfile, "data_filter") else tar.extractall(files)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
