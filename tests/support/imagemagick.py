"""Where ImageMagick's own programs are: another "convert" may come first on PATH."""

IMAGEMAGICK = "/usr/bin"
