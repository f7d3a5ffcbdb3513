"""What the command bridge can be asked to do: (channel, message) -> handler.

A handler takes the argument with its escapes undone and returns the answer
line, without line feed ("200 Command okay" on success).
"""

COMMAND_OKAY = "200 Command okay"


class CommandTable:
    def __init__(self):
        self._handlers = {}

    def register(self, channel, message, handler):
        self._handlers[(channel, message)] = handler

    def dispatch(self, channel, message, argument):
        handler = self._handlers.get((channel, message))
        if handler is None:
            return "500 Unknown command"
        return handler(argument)
