#!/usr/bin/env python3
"""Applies the breaks listed in cpp_mutations.txt one at a time to a copy of the tree, builds the test program
that should notice each and runs it, and reports the breaks that survive, file by file.

    bench/mutation/cpp_mutations.py [--copy DIR] [--only TEXT] [--list FILE] [--commit REV] [--timeout S]

The copy (default build/mutation/tree) holds the repository's files as they are now, committed or not, and its
own build folder configured without the interface; ccache makes its first build mostly cache hits. Every
listed test run is first made on the unbroken copy: a run that fails there is reported and its breaks skipped.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def read_list(path):
    """The blocks of the list file as dicts: name, file, find, replace, targets, runs."""
    mutations, current, key = [], None, None
    for raw in path.read_text().splitlines():
        if raw.startswith('#'):
            continue
        if raw.startswith('== '):
            current = {'name': raw[3:].strip(), 'targets': [], 'runs': []}
            mutations.append(current)
            key = None
            continue
        if current is None or not raw.strip():
            continue
        field, sep, value = raw.partition(': ')
        if sep and field in ('file', 'find', 'replace', 'target', 'run'):
            key = field
            if field == 'target':
                current['targets'] += value.split()
            elif field == 'run':
                current['runs'].append(value.split())
            else:
                current[field] = value
        elif key in ('find', 'replace'):
            current[key] += '\n' + raw  # a continued text
        else:
            sys.exit(f'cannot read line in {current["name"]!r}: {raw!r}')
    return mutations


def mirror(source_root, names, dest):
    """Copies the named files from source_root into dest, writing only those whose content differs (they get the
    current time, so the copy's build redoes just what changed)."""
    for name in names:
        source, target = source_root / name, dest / name
        if source.is_symlink() or not source.is_file():
            continue
        data = source.read_bytes()
        if target.is_file() and target.read_bytes() == data:
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
        shutil.copymode(source, target)


def copy_tree(dest, commit):
    """Mirrors the repository's files into dest: those of `commit`, else the tracked and untracked (not ignored)
    files as they are now."""
    dest.mkdir(parents=True, exist_ok=True)
    if commit:
        with tempfile.TemporaryDirectory() as staging:
            archive = subprocess.Popen(['git', 'archive', commit], cwd=ROOT, stdout=subprocess.PIPE)
            subprocess.run(['tar', '-x', '-C', staging], stdin=archive.stdout, check=True)
            if archive.wait() != 0:
                sys.exit(f'git archive {commit} failed')
            names = [p.relative_to(staging) for p in Path(staging).rglob('*')]
            mirror(Path(staging), names, dest)
        return
    listed = subprocess.run(['git', 'ls-files', '-z', '--cached', '--others', '--exclude-standard'], cwd=ROOT,
                            check=True, capture_output=True).stdout.decode().split('\0')
    mirror(ROOT, [name for name in listed if name], dest)


def configure(tree):
    build = tree / 'build'
    if not (build / 'CMakeCache.txt').exists():
        subprocess.run(['cmake', '-S', str(tree), '-B', str(build), '-DCMAKE_BUILD_TYPE=Release', '-DZK_BUILD_UI=OFF',
                        '-DCMAKE_CXX_COMPILER_LAUNCHER=ccache', '-DCMAKE_C_COMPILER_LAUNCHER=ccache'],
                       check=True, stdout=subprocess.DEVNULL)
    return build


def build(build_dir, targets, log):
    done = subprocess.run(['cmake', '--build', str(build_dir), '-j2', '--target', *targets], stdout=log,
                          stderr=subprocess.STDOUT)
    return done.returncode == 0


def run_tests(build_dir, runs, log, limit):
    """True when every run passes."""
    for run in runs:
        try:
            done = subprocess.run([str(build_dir / run[0]), *run[1:]], cwd=build_dir, stdout=log,
                                  stderr=subprocess.STDOUT, timeout=limit)
        except subprocess.TimeoutExpired:
            log.write(f'\n{" ".join(run)}: still running after {limit} s\n'.encode())
            return False
        if done.returncode != 0:
            return False
    return True


def program_path(build_dir, name):
    found = list(build_dir.rglob(name))
    return next((p for p in found if p.is_file() and os.access(p, os.X_OK)), None)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--copy', type=Path, default=ROOT / 'build' / 'mutation' / 'tree')
    parser.add_argument('--only', default='', help='only the breaks whose name contains this text')
    parser.add_argument('--list', type=Path, default=Path(__file__).with_name('cpp_mutations.txt'))
    parser.add_argument('--timeout', type=int, default=900, help='seconds for one test run')
    parser.add_argument('--commit', default='', help='probe this commit instead of the files as they are now')
    args = parser.parse_args()

    mutations = [m for m in read_list(args.list) if args.only in m['name']]
    tree = args.copy.resolve()
    copy_tree(tree, args.commit)
    build_dir = configure(tree)
    logs = tree.parent / 'logs'
    logs.mkdir(exist_ok=True)

    # Test programs live in subfolders of the build folder: runs name them by file name.
    def resolve(run):
        path = program_path(build_dir, run[0])
        return [str(path.relative_to(build_dir)) if path else run[0], *run[1:]]

    baseline = {}
    results = []
    for index, m in enumerate(mutations, 1):
        source = tree / m['file']
        label = f'[{index}/{len(mutations)}] {m["name"]}'
        text = source.read_text() if source.exists() else ''
        if text.count(m['find']) != 1:
            results.append((m, 'not applied: the text is not found once in the file'))
            print(f'{label}: not applied', flush=True)
            continue
        key = (tuple(m['targets']), tuple(tuple(r) for r in m['runs']))
        with open(logs / f'{index:02d}.log', 'wb') as log:
            if key not in baseline:
                ok = build(build_dir, m['targets'], log)
                runs = [resolve(r) for r in m['runs']]
                baseline[key] = ok and run_tests(build_dir, runs, log, args.timeout)
            if not baseline[key]:
                results.append((m, 'skipped: the tests fail (or do not build) without the break'))
                print(f'{label}: baseline fails', flush=True)
                continue
            started = time.monotonic()
            source.write_text(text.replace(m['find'], m['replace']))
            try:
                if not build(build_dir, m['targets'], log):
                    verdict = 'does not build'
                else:
                    runs = [resolve(r) for r in m['runs']]
                    verdict = 'caught' if not run_tests(build_dir, runs, log, args.timeout) else 'SURVIVED'
            finally:
                source.write_text(text)
        results.append((m, verdict))
        print(f'{label}: {verdict} ({time.monotonic() - started:.0f} s)', flush=True)

    # Leave the copy's programs unbroken.
    build(build_dir, sorted({t for m in mutations for t in m['targets']}), subprocess.DEVNULL)

    print('\nBreaks that survived, by file:')
    survivors = {}
    for m, verdict in results:
        if verdict == 'SURVIVED':
            survivors.setdefault(m['file'], []).append(m['name'])
    for file in sorted(survivors):
        print(f'  {file}')
        for name in survivors[file]:
            print(f'    - {name}')
    if not survivors:
        print('  none')
    others = [(m, v) for m, v in results if v not in ('caught', 'SURVIVED')]
    if others:
        print('Not judged:')
        for m, verdict in others:
            print(f'  {m["file"]}: {m["name"]}: {verdict}')
    print(f'Logs: {logs}')
    return 1 if survivors else 0


if __name__ == '__main__':
    sys.exit(main())
