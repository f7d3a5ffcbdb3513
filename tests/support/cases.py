"""One case of a table-driven test: a failure inside it names the case."""

import contextlib


@contextlib.contextmanager
def case(*label, **named):
    try:
        yield
    except AssertionError as e:
        shown = ", ".join([*map(repr, label), *(f"{k}={v!r}" for k, v in named.items())])
        raise AssertionError(f"case {shown}: {e}") from e
