"""The fixture notification service of tests/fixtures on a desktop's session bus."""

import json
import os

NOTIFICATION_SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                    "fixtures", "notification_service.py")


class NotificationService:
    """Its JSON lines are read with `notifications`."""

    def __init__(self, desktop):
        self.process = desktop.spawn("notification-service",
                                     ["/usr/bin/python3", NOTIFICATION_SERVICE])
        self.process.wait_for_line(r'^\{"ready"', timeout=15)

    def notifications(self):
        return [record for record in map(json.loads, self.process.lines) if "notify" in record]

    def stop(self):
        self.process.stop()
