"""The demo: one whole update through both programs' screens (also run by the e2e tests)."""
