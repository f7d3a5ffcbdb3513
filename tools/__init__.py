"""Tools for maintainers: the image tool and the release."""
