"""A page in headless Chromium driven as a person would: clicks, typing and
screenshots through the DevTools protocol, spoken over a pipe
(--remote-debugging-pipe), so no port is opened. Standard library only.

    with PageSession(chromium_args, 1280, 800) as page:
        page.open(url)
        page.click(x, y)
        page.screenshot(path)"""

import base64
import fcntl
import json
import os
import select
import subprocess
import time

TIMEOUT = 60  # seconds for any one answer of the browser


class PageSession:
    def __init__(self, browser_args, width, height):
        self._width, self._height = width, height
        # Chromium reads the protocol from its descriptor 3 and writes to 4.
        to_browser, self._to_browser = os.pipe()
        self._from_browser, from_browser = os.pipe()

        def wire():
            # Out of the way first, so that neither lands on the other's number;
            # dup2 leaves both open across exec.
            reading = fcntl.fcntl(to_browser, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self._process = subprocess.Popen(
            browser_args + [f"--window-size={width},{height}", "--remote-debugging-pipe",
                            "about:blank"],
            preexec_fn=wire, close_fds=False, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        self._buffer, self._next_id, self._events, self._session = b"", 0, [], None

    def __enter__(self):
        targets = self._call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self._session = self._call("Target.attachToTarget",
                                   {"targetId": page["targetId"], "flatten": True})["sessionId"]
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": self._width, "height": self._height, "deviceScaleFactor": 1,
                   "mobile": False})
        return self

    def __exit__(self, *_):
        try:
            self._call("Browser.close")
        except (OSError, RuntimeError):
            pass
        try:
            self._process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)

    # ------------------------------------------------------------ protocol
    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._from_browser], [], [], left)[0]:
                raise RuntimeError("the browser did not answer in time")
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed the pipe")
            self._buffer += chunk
        message, _, self._buffer = self._buffer.partition(b"\0")
        return json.loads(message)

    def _call(self, method, params=None, session=None):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + TIMEOUT
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            self._events.append(answer)

    def call(self, method, params=None):
        """A protocol command to the page."""
        return self._call(method, params, self._session)

    def wait_for_event(self, method):
        deadline = time.monotonic() + TIMEOUT
        while True:
            for i, event in enumerate(self._events):
                if event.get("method") == method:
                    del self._events[i]
                    return event.get("params", {})
            self._events.append(self._read_message(deadline))

    # ------------------------------------------------------------ a person's view
    def open(self, url):
        """Loads the page and waits until it and its images are in."""
        self._events.clear()
        self.call("Page.navigate", {"url": url})
        self.wait_for_event("Page.loadEventFired")

    def evaluate(self, expression):
        """The value of a script expression in the page (awaited when a promise)."""
        answer = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in answer:
            raise RuntimeError(f"{expression}: {answer['exceptionDetails']}")
        return answer["result"].get("value")

    def click(self, x, y):
        """A left click at viewport position (x, y), as the mouse gives it."""
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def type_text(self, text):
        """Text typed into the focused element."""
        self.call("Input.insertText", {"text": text})

    def screenshot(self, path):
        """The viewport as a PNG file."""
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
