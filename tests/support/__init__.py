"""Starting and steering a simulated handheld from tests, the demo and the benchmarks."""
