"""The release owners get: builds, read-me, licences, sums and zip."""
