#!/usr/bin/python3
"""The two ends of a Wine batch of scripts/windows-e2e.

setup ROOT SCENARIO [--theme T]: the settings of the run, the scenario's contacts
    in the input table, and the scenario (theme applied) beside ROOT as scenario.json.
check ROOT SCENARIO JOURNAL EXIT [expectations]: the client's journal is the
    truth; the output ledger must agree with it. Prints what is wrong, exits 1.
"""
import argparse
import collections
import json
import os
import sys

import openpyxl

INPUT_HEADERS = ["公司名称", "姓名", "电话号码", "其他电话号码", "备注"]
GREETING = "您好，我是李明，想和您认识一下"
TAG = "新客户"
SENT = "已发送申请"
FRIEND = "已是好友"
NOT_FOUND = "失败-搜索不到"
POSSIBLY_SENT = "可能已发送"


def setup(root, scenario_file, theme):
    with open(scenario_file, encoding="utf-8") as f:
        scenario = json.load(f)
    if theme:
        scenario["theme"] = theme
    with open(os.path.join(os.path.dirname(root), "scenario.json"), "w", encoding="utf-8") as f:
        json.dump(scenario, f, ensure_ascii=False, indent=1)
    config = {
        "greeting_text": GREETING,
        "interval_min": 5,
        "interval_max": 6,
        "tag": TAG,
        "use_tag": True,
        "humanize": False,
        "daily_limit": 0,
    }
    with open(os.path.join(root, "config.json"), "w", encoding="utf-8") as f:
        json.dump(config, f, ensure_ascii=False, indent=1)
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.append(INPUT_HEADERS)
    for c in scenario.get("contacts", []):
        sheet.append([c.get("company", ""), c.get("name", ""), c.get("phone", ""),
                      c.get("other_phones", ""), c.get("remark", "")])
    book.save(os.path.join(root, "data", "输入数据.xlsx"))


def ledger_rows(root):
    path = os.path.join(root, "data", "输出结果.xlsx")
    if not os.path.exists(path):
        return []
    sheet = openpyxl.load_workbook(path, read_only=True).active
    rows = list(sheet.iter_rows(values_only=True))
    header = [str(h) for h in rows[0]]
    return [dict(zip(header, ["" if v is None else str(v) for v in r])) for r in rows[1:] if any(r)]


def load_journal(path):
    out = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                try:
                    out.append(json.loads(line))
                except ValueError:
                    pass  # a torn last line
    return out


def check(a):
    with open(a.scenario, encoding="utf-8") as f:
        scenario = json.load(f)
    contacts = {c["phone"]: c for c in scenario.get("contacts", [])}
    journal = load_journal(a.journal)
    ledger = ledger_rows(a.root)
    wrong = []

    applied = collections.Counter(x["phone"] for x in journal)
    for phone, n in applied.items():
        if n > 1:
            wrong.append(f"{phone} applied to {n} times")
    for x in journal:
        c = contacts.get(x["phone"])
        if c is None:
            wrong.append(f"application to {x['phone']}, who is not in the table")
            continue
        if x.get("greeting") != GREETING:
            wrong.append(f"{x['phone']}: greeting {x.get('greeting')!r}")
        if c["name"] not in x.get("remark", "") or x["phone"] not in x.get("remark", ""):
            wrong.append(f"{x['phone']}: remark {x.get('remark')!r} is not {c['name']}'s")
        if x.get("tags") != [TAG]:
            wrong.append(f"{x['phone']}: tags {x.get('tags')!r}")

    by_phone = collections.Counter(r.get("电话号码", "") for r in ledger)
    for phone, n in by_phone.items():
        if n > 1:
            wrong.append(f"{phone} is in the ledger {n} times")
    statuses = collections.Counter(r.get("执行状态", "") for r in ledger)
    possibly = [r for r in ledger if POSSIBLY_SENT in r.get("失败原因", "")]
    for r in ledger:
        if r.get("执行状态") == SENT and r.get("电话号码") not in applied:
            wrong.append(f"ledger says sent to {r.get('电话号码')}, the journal does not")
    for phone in applied:
        rows = [r for r in ledger if r.get("电话号码") == phone]
        if rows and rows[0].get("执行状态") != SENT and POSSIBLY_SENT not in rows[0].get("失败原因", ""):
            wrong.append(f"{phone} was applied to, the ledger says {rows[0].get('执行状态')}")

    if a.exit is not None and a.code != a.exit:
        wrong.append(f"exit code {a.code}, expected {a.exit}")
    if a.sent is not None:
        if len(applied) != a.sent:
            wrong.append(f"{len(applied)} numbers applied to, expected {a.sent}")
        if statuses[SENT] != a.sent:
            wrong.append(f"{statuses[SENT]} ledger rows {SENT}, expected {a.sent}")
    if a.max_sent is not None and len(applied) > a.max_sent:
        wrong.append(f"{len(applied)} numbers applied to, at most {a.max_sent} expected")
    if a.friends is not None and statuses[FRIEND] != a.friends:
        wrong.append(f"{statuses[FRIEND]} ledger rows {FRIEND}, expected {a.friends}")
    if a.not_found is not None and statuses[NOT_FOUND] != a.not_found:
        wrong.append(f"{statuses[NOT_FOUND]} ledger rows {NOT_FOUND}, expected {a.not_found}")
    if a.possibly_sent is not None and len(possibly) != a.possibly_sent:
        wrong.append(f"{len(possibly)} ledger rows marked {POSSIBLY_SENT}, expected {a.possibly_sent}")

    print(f"   journal: {len(journal)} applications; ledger: {dict(statuses)}")
    for w in wrong:
        print("   WRONG: " + w)
    return 1 if wrong else 0


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="command", required=True)
    s = sub.add_parser("setup")
    s.add_argument("root")
    s.add_argument("scenario")
    s.add_argument("--theme")
    c = sub.add_parser("check")
    c.add_argument("root")
    c.add_argument("scenario")
    c.add_argument("journal")
    c.add_argument("code", type=int)
    for name in ("--exit", "--sent", "--max-sent", "--friends", "--not-found", "--possibly-sent"):
        c.add_argument(name, type=int)
    c.add_argument("--theme")
    a = p.parse_args()
    if a.command == "setup":
        setup(a.root, a.scenario, a.theme)
        return 0
    return check(a)


if __name__ == "__main__":
    sys.exit(main())
