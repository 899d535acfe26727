#!/usr/bin/env python3
"""Reads an iCalendar file with the icalendar package and prints what a calendar would import.

Prints one JSON object: the calendar's properties and its events (uid, summary, location,
description, start and end in ISO 8601 UTC). Ends with 1 when the file does not parse or an event
time is not in UTC, and with 77 when the icalendar package is missing (the caller skips).
"""
import json
import sys

try:
    import icalendar
except ImportError:
    print("python3-icalendar is not installed", file=sys.stderr)
    sys.exit(77)

import datetime


def utc_text(prop, name, uid):
    value = prop.dt
    if not isinstance(value, datetime.datetime) or value.utcoffset() != datetime.timedelta(0):
        raise ValueError(f"{uid}: {name} is not a UTC time: {value!r}")
    return value.strftime("%Y-%m-%dT%H:%M:%SZ")


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        calendar = icalendar.Calendar.from_ical(data)
    except ValueError as error:
        print(f"{path}: not an iCalendar file: {error}", file=sys.stderr)
        return 1
    events = []
    try:
        for event in calendar.walk("VEVENT"):
            uid = str(event.get("UID", ""))
            events.append({
                "uid": uid,
                "summary": str(event.get("SUMMARY", "")),
                "location": str(event.get("LOCATION", "")),
                "description": str(event.get("DESCRIPTION", "")),
                "start": utc_text(event["DTSTART"], "DTSTART", uid),
                "end": utc_text(event["DTEND"], "DTEND", uid) if "DTEND" in event else None,
                "stamp": utc_text(event["DTSTAMP"], "DTSTAMP", uid),
            })
    except (KeyError, ValueError) as error:
        print(f"{path}: {error}", file=sys.stderr)
        return 1
    print(json.dumps({
        "version": str(calendar.get("VERSION", "")),
        "prodid": str(calendar.get("PRODID", "")),
        "method": str(calendar.get("METHOD", "")),
        "timezone": str(calendar.get("X-WR-TIMEZONE", "")),
        "events": events,
    }))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: read_ics.py FILE.ics", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
