"""Benchmarks: what the figures are measured with (measure.py), and one folder a benchmark."""
