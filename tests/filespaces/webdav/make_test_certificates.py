#!/usr/bin/python3
"""Writes the WebDAV tests' self-signed certificates for 127.0.0.1 into DIR: cert.pem and key.pem
(valid for ten years), expired-cert.pem and expired-key.pem (valid only in January 2020)."""
import datetime
import ipaddress
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def write(prefix, not_before, not_after):
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    cert = (x509.CertificateBuilder()
            .subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(not_before).not_valid_after(not_after)
            .add_extension(x509.SubjectAlternativeName(
                [x509.IPAddress(ipaddress.ip_address("127.0.0.1")), x509.DNSName("localhost")]), critical=False)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    with open(f"{directory}/{prefix}key.pem", "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                                  serialization.NoEncryption()))
    with open(f"{directory}/{prefix}cert.pem", "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))


directory = sys.argv[1]
now = datetime.datetime.now(datetime.timezone.utc)
write("", now - datetime.timedelta(days=1), now + datetime.timedelta(days=3650))
write("expired-", datetime.datetime(2020, 1, 1), datetime.datetime(2020, 1, 31))
