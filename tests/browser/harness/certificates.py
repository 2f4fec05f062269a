import datetime
import ipaddress
import os
import ssl
import tempfile
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec

FAULTS = ("self-signed", "expired", "wrong-host")


def server_context(host, fault=None):
    """TLS for one host, vouched for by the test desktop's authority unless it has one of the `FAULTS`."""
    folder = Path(os.environ["HARNWICK_SANDBOX"])
    key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(x509.NameOID.COMMON_NAME, host[:64])])
    issuer, issuer_key = subject, key
    if fault != "self-signed":
        issuer = x509.load_pem_x509_certificate((folder / "authority.pem").read_bytes()).subject
        issuer_key = serialization.load_pem_private_key((folder / "authority.key").read_bytes(), None)
    try:
        name = x509.IPAddress(ipaddress.ip_address(host))
    except ValueError:
        name = x509.DNSName("another.example" if fault == "wrong-host" else host)
    now, day = datetime.datetime.now(datetime.timezone.utc), datetime.timedelta(days=1)
    certificate = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(key.public_key())
                   .serial_number(x509.random_serial_number())
                   .not_valid_before(now - 2 * day).not_valid_after(now - day if fault == "expired" else now + day)
                   .add_extension(x509.SubjectAlternativeName([name]), critical=False)
                   .sign(issuer_key, hashes.SHA256()))

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    with tempfile.NamedTemporaryFile(dir=folder) as file:
        file.write(certificate.public_bytes(serialization.Encoding.PEM))
        file.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                     serialization.NoEncryption()))
        file.flush()
        context.load_cert_chain(file.name)
    return context
