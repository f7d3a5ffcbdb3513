"""The system's facts for Python (facts.py), beside the list they are generated from."""
