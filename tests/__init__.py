"""Whole-system tests and the harness that starts a simulated handheld for any suite."""
