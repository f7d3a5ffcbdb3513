"""The simulated handheld: FTP server, command bridge, package installer, launcher and flash writer."""
