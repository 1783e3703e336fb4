"""The end-to-end harness: a virtual desktop, the local game host and the programs under test.

Every process is started here and stopped by its PID; every wait has a time limit; nothing
listens or connects beyond loopback.
"""
