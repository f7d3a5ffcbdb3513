"""What the release reads from its updater package: the control fields and
one file it installs, from the gzipped tar of ./debian-binary,
./control.tar.gz and ./data.tar.gz."""

import io
import tarfile


def _inner(package, member):
    with tarfile.open(package, mode="r:gz") as outer:
        body = outer.extractfile("./" + member).read()
    return tarfile.open(fileobj=io.BytesIO(body), mode="r:gz")


def control_fields(package):
    with _inner(package, "control.tar.gz") as control:
        text = control.extractfile("./control").read().decode("utf-8")
    return dict(line.split(": ", 1) for line in text.splitlines() if line and not line[0].isspace())


def installed_file(package, path):
    """The bytes of the file the package installs at the absolute path."""
    with _inner(package, "data.tar.gz") as data:
        return data.extractfile("." + path).read()
