#!/usr/bin/env python3
"""Steady order traffic against one or more service instances while a fault is injected, then the audit.

usage: load.py --ports P1[,P2...] --inject 'COMMAND' [--terminals 10] [--rate 20] [--before 5] [--after 15]

Ten terminals (threads) place an order on a table of their own and take its payment, about `rate` requests a
second in all, spread over the instances as a load balancer would. Each order carries a client-made id, and an
answer that did not come (or a 503) is sent again, as the interface's replay queue would. `before` seconds
into the run the injection command runs; it returns once the fault is over (the database accepts connections
again, the disk has room, the process is back). Prints one JSON line: answers per status, acknowledged
orders, acknowledged-but-lost, duplicates, and the time from the end of the fault until every instance
answered a signed-in request again (null when one never did).
"""
import argparse
import http.client
import json
import subprocess
import threading
import time
import uuid

SUPER = ("root@zaykora.test", "super-secret-1")


def call(port, method, path, body=None, token=None, timeout=30):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    try:
        conn.request(method, "/api" + path, json.dumps(body) if body is not None else None, headers)
        r = conn.getresponse()
        raw = r.read()
        try:
            return r.status, json.loads(raw) if raw else None
        except ValueError:
            return r.status, None
    except (OSError, http.client.HTTPException):
        return -1, None  # no answer
    finally:
        conn.close()


def sign_in(port, email, password):
    status, body = call(port, "POST", "/auth/login", {"email": email, "password": password})
    if status != 200:
        raise SystemExit(f"sign-in as {email} failed: {status} {body}")
    return body["access_token"]


def setup(port, terminals):
    su = sign_in(port, *SUPER)
    name = "Faults " + uuid.uuid4().hex[:8]
    admin_email = f"owner-{uuid.uuid4().hex[:8]}@faults.test"
    _, r = call(port, "POST", "/restaurants", {"name": name, "address": "1 Fault Lane", "adminEmail": admin_email,
                                               "adminPassword": "owner-pass", "adminName": "Owner"}, su)
    rid = r["id"]
    admin = sign_in(port, admin_email, "owner-pass")
    _, s = call(port, "POST", "/users", {"name": "Waiter", "email": "waiter", "password": "staff-pass",
                                         "restaurantId": rid, "role": "STAFF"}, admin)
    staff = sign_in(port, s["email"], "staff-pass")
    _, c = call(port, "POST", "/categories", {"name": "Mains", "restaurantId": rid}, admin)
    _, item = call(port, "POST", "/menu-items", {"name": "Dal", "price": 100, "categoryId": c["id"], "image": "x",
                                                 "isAvailable": True, "restaurantId": rid}, admin)
    tables = []
    for i in range(terminals):
        _, t = call(port, "POST", "/tables", {"number": f"T{i}", "capacity": 4, "restaurantId": rid}, admin)
        tables.append(t["id"])
    return rid, admin, staff, item["id"], tables


class Run:
    def __init__(self, ports, staff, rid, item, tables, rate):
        self.ports, self.staff, self.rid, self.item, self.tables = ports, staff, rid, item, tables
        self.pause = len(tables) / rate  # each terminal's share of the rate, two requests per order
        self.lock = threading.Lock()
        self.statuses = {}
        self.acknowledged = set()
        self.stop = threading.Event()
        self.fault_end = None
        self.first_ok_after = {p: None for p in ports}  # each instance's first success after the fault

    def note(self, port, status):
        now = time.monotonic()
        with self.lock:
            self.statuses[status] = self.statuses.get(status, 0) + 1
            if 200 <= status < 300 and self.fault_end is not None and self.first_ok_after[port] is None:
                self.first_ok_after[port] = now

    def send(self, port, method, path, body):
        """Sends until the service gives a final answer (anything but no answer or 503) or the run ends."""
        while True:
            status, answer = call(port, method, path, body, self.staff)
            self.note(port, status)
            if status not in (-1, 503) or self.stop.is_set():
                return status, answer
            time.sleep(0.2)

    def terminal(self, n):
        port = self.ports[n % len(self.ports)]
        while not self.stop.is_set():
            started = time.monotonic()
            oid = str(uuid.uuid4())
            status, _ = self.send(port, "POST", "/orders", {"id": oid, "restaurantId": self.rid,
                                                             "tableId": self.tables[n],
                                                             "items": [{"menuItemId": self.item, "quantity": 1,
                                                                        "price": 100}]})
            # A create sent again after its answer was lost finds its own order: that is an acknowledgement too.
            if status in (200, 201, 409):
                if status == 409:
                    s2, _ = call(port, "GET", "/orders/" + oid, None, self.staff)
                    if s2 != 200:
                        continue
                with self.lock:
                    self.acknowledged.add(oid)
                self.send(port, "POST", f"/orders/{oid}/complete-payment", {"paymentMethod": "CASH"})
            time.sleep(max(0.0, 2 * self.pause - (time.monotonic() - started)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ports", required=True)
    ap.add_argument("--inject", required=True)
    ap.add_argument("--terminals", type=int, default=10)
    ap.add_argument("--rate", type=float, default=20)
    ap.add_argument("--before", type=float, default=5)
    ap.add_argument("--after", type=float, default=15)
    a = ap.parse_args()
    ports = [int(p) for p in a.ports.split(",")]
    rid, admin, staff, item, tables = setup(ports[0], a.terminals)
    run = Run(ports, staff, rid, item, tables, a.rate)
    threads = [threading.Thread(target=run.terminal, args=(n,), daemon=True) for n in range(a.terminals)]
    for t in threads:
        t.start()
    time.sleep(a.before)
    fault_start = time.monotonic()
    injected = subprocess.run(a.inject, shell=True)
    fault_end = time.monotonic()
    with run.lock:
        run.fault_end = fault_end
    time.sleep(a.after)
    run.stop.set()
    for t in threads:
        t.join(60)

    # Recovery: every instance answered the load again after the fault ended.
    firsts = list(run.first_ok_after.values())
    recovery = None if None in firsts else max(firsts) - fault_end
    lost = [o for o in sorted(run.acknowledged) if call(ports[0], "GET", "/orders/" + o, None, staff)[0] != 200]
    ids, cursor = [], ""
    while True:
        status, page = call(ports[0], "GET", f"/orders?restaurantId={rid}&status=COMPLETED&limit=1000{cursor}",
                            None, admin, timeout=120)
        if status != 200:
            break
        ids += [o["id"] for o in page["orders"]]
        if not page.get("nextCursor"):
            break
        cursor = "&cursor=" + page["nextCursor"]
    for oid in run.acknowledged - set(ids):  # still pending (the run ended before its payment)
        if call(ports[0], "GET", "/orders/" + oid, None, staff)[0] == 200:
            ids.append(oid)
    print(json.dumps({
        "inject_exit": injected.returncode,
        "fault_seconds": round(fault_end - fault_start, 1),
        "statuses": {str(k): v for k, v in sorted(run.statuses.items())},
        "acknowledged": len(run.acknowledged),
        "acknowledged_but_lost": len(lost),
        "duplicates": len(ids) - len(set(ids)),
        "stored_orders": len(ids),
        "unacknowledged_but_stored": len(set(ids) - run.acknowledged),
        "seconds_to_recover": None if recovery is None else round(recovery, 2),
    }))


if __name__ == "__main__":
    main()
