"""The maker's support address a release names in the welcome text and the
read-me: an http or https address with a host, and nothing that would change
what the welcome text or the build does with it."""

import re

from tools.release import owner_readme

# The welcome text is a format (% has a meaning there); a ";" would split the
# build's list of settings; the read-me's lines are at most 78 columns, and
# the address stands whole on its lines there.
LONGEST = owner_readme.room_for("support_url")
SCHEME = re.compile(r"https?://", re.I)
HOST = re.compile(r"[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*"
                   r"(?::[0-9]{1,5})?\Z")
# What an address may hold past its host: the characters of a URL, less % and ;.
REST = re.compile(r"[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,=]*\Z")


def shown(text):
    return text.encode("unicode_escape").decode("ascii")


def refusal(url):
    """Why url cannot be the support address, or None."""
    bad = f"bad support address '{shown(url)}'"
    if any(c.isspace() or not c.isprintable() for c in url):
        return f"{bad}: it holds a space or a control character"
    if not url.isascii():
        return f"{bad}: only ASCII characters can stand in the welcome text; write the host in its xn-- form"
    if not SCHEME.match(url):
        return f"{bad}: it must begin with https:// or http://"
    rest = url[SCHEME.match(url).end():]
    host, slash, path = rest.partition("/")
    for mark in "?#":
        host, _, tail = host.partition(mark)
        if tail:
            path = mark + tail
    if not host:
        return f"{bad}: no host after //"
    if not HOST.match(host):
        return f"{bad}: '{host}' is not a host name (letters, digits, dots and hyphens, and a port)"
    if "%" in url:
        return f"{bad}: '%' cannot stand in the welcome text, which is a format; write the address without it"
    if ";" in url:
        return f"{bad}: ';' cannot be passed to the build; write the address without it"
    if not REST.match(slash + path):
        return f"{bad}: it holds characters an address cannot hold"
    if len(url) > LONGEST:
        return f"{bad}: it is {len(url)} characters, longer than the {LONGEST} that fit its line in the read-me"
    return None
