#!/usr/bin/env python3
"""Generates dicom/src/iod_table.inc, the engine's built-in IOD table.

    gen_iod.py [Part3.xml] > dicom/src/iod_table.inc

Module contents come from libgdcm's XML/Part3.xml (the module and macro
tables of the standard's 2008 edition, with types and descriptions; macros
are expanded and '>' levels become sequence children). What that edition no
longer holds (retired modules, study/results/interpretation management,
retired print modules and directory keys, the query/retrieve keys) comes from
iod_extra.txt beside this script. Class names are the UID dictionary's.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
PART3 = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/gdcm-3.0/XML/Part3.xml'
sys.path.insert(0, '/usr/lib/python3/dist-packages')
from pydicom._uid_dict import UID_dictionary  # noqa: E402

USAGE = {'M': 0, 'C': 1, 'U': 2, '1': 3, '1C': 4, '2': 5, '2C': 6, '3': 7}
CLASS, MODULE, ELEMENT = 0, 1, 2

# module number -> table of Part3.xml, or None for the hand-written file
MODULE_TABLES = {
    0: 'C.7-1', 1: 'C.7-3', 2: 'C.7-4a', 3: 'C.7-5a', 4: 'C.8-1', 5: 'C.7-8', 6: 'C.7-9', 7: 'C.7-11a',
    8: 'C.7-12', 9: 'C.8-2', 10: 'C.9-2', 12: 'C.11-1', 13: 'C.11-2', 14: 'C.12-1', 15: 'C.7-6',
    16: 'C.7-10', 17: 'C.8-3', 18: 'C.8-4', 19: 'C.8-5', 20: 'C.8-6', 21: 'C.7-14', 22: 'C.8-7',
    23: 'C.8-9', 24: 'C.8-10', 25: 'C.8-11', 26: 'C.8-12', 27: 'C.8-13', 28: 'C.8-14', 29: 'C.8-15',
    30: 'C.9-3', 32: 'C.7-22', 33: 'C.8-17', 34: 'C.8-18', 37: 'C.7-13', 38: 'C.8-24', 39: 'C.8-25',
    44: 'C.7-15', 45: 'C.7-16', 46: 'C.7-17', 47: 'C.7-18', 49: 'C.8-26', 50: 'C.8-27', 51: 'C.8-28',
    52: 'C.8-29', 53: 'C.8-30', 57: 'C.8-31', 58: 'C.8-32', 59: 'C.8-37', 60: 'C.8-38', 61: 'C.8-52',
    62: 'C.8-39', 63: 'C.8-40', 64: 'C.8-41', 65: 'C.8-42', 66: 'C.8-43', 67: 'C.8-44', 68: 'C.8-45',
    69: 'C.8-46', 70: 'C.8-47', 71: 'C.8-48', 72: 'C.8-49', 73: 'C.8-50', 74: 'C.8-51', 75: 'C.8-60',
    76: 'C.8-61', 77: 'C.8-62', 78: 'C.8-63', 89: 'C.2-1', 90: 'C.2-2', 91: 'C.2-3', 92: 'C.2-4',
    93: 'C.3-1', 94: 'C.3-2', 95: 'C.3-4', 96: 'C.3-3', 117: 'C.13-1', 118: 'C.13-2', 119: 'C.13-3',
    120: 'C.13-4', 121: 'C.13-5', 122: 'C.13-5', 124: 'C.13-7', 125: 'C.13-8', 126: 'C.13-9',
    129: 'C.14-1', 132: 'C.4-13', 133: 'C.4-14', 134: 'C.4-15', 135: 'C.4-16', 136: 'C.4-17',
    137: 'C.11-4', 148: 'F.3-2', 149: 'F.3-3', 150: 'F.5-1', 151: 'F.5-2', 152: 'F.5-3', 153: 'F.5-4',
    159: 'F.5-19', 160: 'F.5-20', 161: 'F.5-21', 162: 'F.5-22', 169: 'C.7-2a', 170: 'C.8-68',
    171: 'C.8-69', 172: 'C.8-70', 173: 'C.8-71', 174: 'C.8-72', 175: 'C.7.6.14-1', 176: 'C.8-33',
    177: 'C.8-34', 178: 'C.8-35', 179: 'C.8-36', 180: 'C.11.5-1', 181: 'C.8-73', 182: 'C.8-74',
    183: 'C.8-75', 184: 'C.8-76', 185: 'C.8-53', 186: 'C.8-54', 187: 'C.8-55', 188: 'C.8-56',
    189: 'C.8-57', 190: 'C.8-59', 191: 'C.8-58', 192: 'C.8-77', 193: 'C.8-78', 195: 'C.13-13',
    196: 'C.17-1', 197: 'C.17-2', 198: 'C.17-4', 199: 'F.5-25', 200: 'C.4-10', 201: 'C.4-11',
    202: 'C.4-12', 203: 'C.11.9-1',
    # the older presentation state module: identification, relationship, shutter and mask
    204: ['C.11.10-1', 'C.11.11-1', 'C.11.12-1', 'C.11.13-1'], 205: 'C.7.6.15-1', 206: 'C.11.7-1',
    207: 'C.10-4', 208: 'C.10-5', 209: 'C.10-6', 210: 'C.10-7', 211: 'C.11.8-1', 212: 'C.11.6-1',
    213: 'C.7-7', 214: 'C.10-8', 215: 'C.10-9', 216: 'C.10-11', 217: 'F.5-23', 218: 'F.5-24',
}

KEY_MODULES = list(range(150, 169)) + [199, 217, 218]
RECORD_ELEMENTS = [0x00041400, 0x00041410, 0x00041420, 0x00041430, 0x00041432, 0x00041500, 0x00041510,
                   0x00041511, 0x00041512]

# class number, SOP class UID ('' for the query/retrieve levels), name when the UID has none
CLASSES = [
    (0, '1.2.840.10008.5.1.4.1.1.1'), (1, '1.2.840.10008.5.1.4.1.1.2'), (2, '1.2.840.10008.5.1.4.1.1.4'),
    (3, '1.2.840.10008.5.1.4.1.1.20'), (5, '1.2.840.10008.5.1.4.1.1.6.1'),
    (7, '1.2.840.10008.5.1.4.1.1.3.1'), (9, '1.2.840.10008.5.1.4.1.1.7'),
    (10, '1.2.840.10008.5.1.4.1.1.8'), (11, '1.2.840.10008.5.1.4.1.1.9'), (12, '1.2.840.10008.1.9'),
    (13, '1.2.840.10008.5.1.4.1.1.10'), (14, '1.2.840.10008.5.1.4.1.1.11'),
    (15, '1.2.840.10008.5.1.4.1.1.12.1'), (17, '1.2.840.10008.5.1.4.1.1.12.2'),
    (18, '1.2.840.10008.5.1.4.1.1.481.1'), (19, '1.2.840.10008.5.1.4.1.1.481.2'),
    (20, '1.2.840.10008.5.1.4.1.1.481.3'), (21, '1.2.840.10008.5.1.4.1.1.481.5'),
    (22, '1.2.840.10008.5.1.4.1.1.128'), (23, '1.2.840.10008.5.1.4.1.1.129'),
    (24, '1.2.840.10008.5.1.1.27'), (25, '1.2.840.10008.5.1.1.29'), (26, '1.2.840.10008.5.1.1.30'),
    (27, '1.2.840.10008.5.1.4.1.1.1.1'), (28, '1.2.840.10008.5.1.4.1.1.1.1.1'),
    (29, '1.2.840.10008.5.1.4.1.1.1.2'), (30, '1.2.840.10008.5.1.4.1.1.1.2.1'),
    (31, '1.2.840.10008.5.1.4.1.1.1.3'), (32, '1.2.840.10008.5.1.4.1.1.1.3.1'),
    (33, '1.2.840.10008.5.1.4.1.1.481.4'), (34, '1.2.840.10008.5.1.4.1.1.481.6'),
    (35, '1.2.840.10008.5.1.4.1.1.481.7'), (36, '1.2.840.10008.5.1.4.1.1.77.1.1'),
    (37, '1.2.840.10008.5.1.4.1.1.77.1.2'), (38, '1.2.840.10008.5.1.4.1.1.77.1.3'),
    (39, '1.2.840.10008.5.1.4.1.1.77.1.4'), (40, '1.2.840.10008.3.1.2.1.1'),
    (41, '1.2.840.10008.3.1.2.2.1'), (42, '1.2.840.10008.3.1.2.3.1'), (43, '1.2.840.10008.3.1.2.3.2'),
    (44, '1.2.840.10008.3.1.2.5.1'), (45, '1.2.840.10008.3.1.2.6.1'), (46, '1.2.840.10008.5.1.1.1'),
    (47, '1.2.840.10008.5.1.1.2'), (48, '1.2.840.10008.5.1.1.4'), (49, '1.2.840.10008.5.1.1.4.1'),
    (50, '1.2.840.10008.5.1.1.15'), (51, '1.2.840.10008.5.1.1.14'), (52, '1.2.840.10008.5.1.1.16'),
    (55, '1.2.840.10008.1.20.1'), (56, '1.2.840.10008.1.20.2'), (57, '1.2.840.10008.5.1.1.26'),
    (58, '1.2.840.10008.3.1.2.3.3'), (59, '1.2.840.10008.5.1.1.23'), (60, '1.2.840.10008.5.1.1.31'),
    (69, '1.2.840.10008.5.1.1.16.376'), (70, '1.2.840.10008.5.1.1.24.1'),
    (61, '1.2.840.10008.3.1.2.1.4'), (62, '1.2.840.10008.3.1.2.5.4'), (63, '1.2.840.10008.3.1.2.5.5'),
    (64, '1.2.840.10008.5.1.1.9'), (65, '1.2.840.10008.5.1.1.18'), (68, '1.2.840.10008.5.1.1.32'),
    (71, '1.2.840.10008.1.3.10'),
    (72, ''), (73, ''), (74, ''), (75, ''), (76, ''), (77, ''), (78, ''), (79, ''), (80, ''),
    (81, '1.2.840.10008.5.1.4.1.1.88.11'), (82, '1.2.840.10008.5.1.4.1.1.88.22'),
    (83, '1.2.840.10008.5.1.4.1.1.88.33'), (84, '1.2.840.10008.5.1.4.31'),
    (4, '1.2.840.10008.5.1.4.1.1.5'), (6, '1.2.840.10008.5.1.4.1.1.6'), (8, '1.2.840.10008.5.1.4.1.1.3'),
    (16, '1.2.840.10008.5.1.4.1.1.12.3'), (53, '1.2.840.10008.5.1.1.22'), (54, '1.2.840.10008.5.1.1.24'),
    (66, '1.2.840.10008.5.1.1.9.1'), (67, '1.2.840.10008.5.1.1.18.1'),
    (85, '1.2.840.10008.5.1.4.1.1.11.1'), (86, '1.2.840.10008.5.1.4.1.1.9.4.1'),
    (87, '1.2.840.10008.5.1.4.1.1.9.1.1'), (88, '1.2.840.10008.5.1.4.1.1.9.1.2'),
    (89, '1.2.840.10008.5.1.4.1.1.9.1.3'), (90, '1.2.840.10008.5.1.4.1.1.9.2.1'),
    (91, '1.2.840.10008.5.1.4.1.1.9.3.1'),
]
QUERY_NAMES = {
    72: 'Patient Root Query/Retrieve Patient Level', 73: 'Patient Root Query/Retrieve Study Level',
    74: 'Patient Root Query/Retrieve Series Level', 75: 'Patient Root Query/Retrieve Image Level',
    76: 'Study Root Query/Retrieve Study Level', 77: 'Study Root Query/Retrieve Series Level',
    78: 'Study Root Query/Retrieve Image Level', 79: 'Patient/Study Only Query/Retrieve Patient Level',
    80: 'Patient/Study Only Query/Retrieve Study Level',
}

# the modules of each class with their usage letters
CLASS_MODULES_TEXT = '''
0: 0M 1M 2U 3M 4M 5M 6M 7M 8C 9M 10U 11U 12U 13U 14M; 1: 0M 1M 2U 3M 15M 5M 6M 16M 7M 8C 17M 10U 13U 14M; 2: 0M 1M 2U 3M 15M 5M 6M 16M 7M 8C 18M 10U 13U 14M; 3: 0M 1M 2U 3M 19M 15U 5M 6M 7M 20M 21M 22M 23M 24M 25M 26C 27C 28C 29C 10U 30U 11U 13U 14M; 4: 0M 1M 2U 3M 140M 15U 5M 141U 6M 16U 7M 37C 21C 142M 143C 144C 13U 40M 10M 30M 35M 11M 14M; 5: 0M 1M 2U 3M 15U 31C 5M 6M 7M 8C 32C 33U 34M 10U 13U 35M 11M 36U 14M; 6: 0M 1M 2U 3M 15U 145C 5M 6M 7M 8C 146U 147M 10U 13U 35M 11M 36U 14M; 7: 0M 1M 2U 3M 15U 31C 5M 6M 7M 8C 37C 21M 32C 33U 34M 13U 35M 11M 36U 14M; 8: 0M 1M 2U 3M 15U 145C 5M 6M 7M 8C 37C 21M 146U 147M 13U 35M 11M 36U 14M; 9: 0M 1M 2U 3M 5U 38M 6M 7M 39M 10U 12U 13U 14M; 10: 0M 1M 2U 3M 5M 40M 10M 14M; 11: 0M 1M 2U 3M 5M 35M 11M 14M; 12: 41M 42M 14M; 13: 0M 1M 2U 3M 5M 12M 43M 14M; 14: 0M 1M 2U 3M 5M 13M 43M 14M; 15: 0M 1M 2U 3M 5M 6M 7M 8C 37C 21C 44U 45C 46U 47U 48U 49M 50M 51U 52C 53M 10U 30C 11U 12C 13U 14M; 16: 0M 1M 2U 3M 5M 6M 7M 8C 37C 21C 54M 47U 48U 49M 52C 10U 30C 55C 11U 12C 14M; 17: 0M 1M 2U 3M 5M 6M 7M 8C 37C 21C 44U 45C 49M 50M 51U 46U 47U 48U 52U 57U 58C 10U 30C 11U 12C 13U 14M; 18: 0M 1M 2U 59M 15U 5M 6M 7M 8C 37C 21C 60M 12U 13U 61U 11U 36U 14M; 19: 0M 1M 2U 59M 15M 5M 6C 16C 7C 21C 10U 30U 12U 62M 63U 64C 65C 66C 36U 14M; 20: 0M 1M 2U 59M 5M 64M 65M 67M 61U 36U 14M; 21: 0M 1M 2U 59M 5M 68M 69U 70U 71U 72U 73C 74C 61U 36U 14M; 22: 0M 1M 2U 3M 75M 76M 77C 19M 15M 5M 6M 16M 7M 78M 10U 13U 14M; 23: 0M 1M 2U 3M 75M 76M 77C 5M 35M 11M 79M 14M; 24: 0M 1M 2U 3M 5M 80M 81M 82M 83U 84U 85U 14M; 25: 0M 1M 2U 3M 5U 86M 6M 87M 14M; 26: 0M 1M 2U 3M 5U 86M 6M 88M 14M; 27: 0M 169U 1M 2U 3M 170M 15U 5M 6M 7M 8U 46U 47U 48U 171M 172M 173M 51U 174U 58U 176U 177U 178U 179U 10C 11U 13C 180U 175M 14M; 28: 0M 169U 1M 2U 3M 170M 15U 5M 6M 7M 8U 46U 47U 48U 171M 172M 173M 51U 174U 58U 176U 177U 178U 179U 10C 11U 13C 180U 175M 14M; 29: 0M 169U 1M 2U 3M 170M 181M 15C 5M 6M 7M 8U 46U 47U 48U 171M 172M 173M 51U 174U 58U 176U 177U 178U 179U 182M 10C 11U 13C 180U 175M 14M; 30: 0M 169U 1M 2U 3M 170M 181M 15C 5M 6M 7M 8U 46U 47U 48U 171M 172M 173M 51U 174U 58U 176U 177U 178U 179U 182M 10C 11U 13C 180U 175M 14M; 31: 0M 169U 1M 2U 3M 170M 183M 15U 5M 6M 7M 8U 46U 47U 48U 171M 172M 173M 51U 174U 58U 176U 177U 178U 179U 184M 10C 11U 13C 180U 175M 14M; 32: 0M 169U 1M 2U 3M 170M 183M 15U 5M 6M 7M 8U 46U 47U 48U 171M 172M 173M 51U 174U 58U 176U 177U 178U 179U 184M 10C 11U 13C 180U 175M 14M; 33: 0M 1M 2U 59M 5M 185M 71U 186M 187U 188U 189M 190U 11U 14M; 34: 0M 1M 2U 59M 5M 185M 71U 186M 187U 188U 191M 190U 11U 14M; 35: 0M 1M 2U 59M 5M 185M 190M 11U 14M; 36: 0M 1M 2U 3M 5M 6M 7M 175M 192M 10U 14M; 37: 0M 169M 1M 2U 3M 5M 6M 7M 175M 192M 10U 14M; 38: 0M 169M 1M 2U 3M 15M 5M 6M 7M 175M 192M 193M 10U 14M; 39: 0M 169C 1M 2U 3M 5M 6M 7M 175M 192M 10U 14M; 40: 89M 90M 91M 92M 14M; 41: 93M 94M 95M 96M 97M 98M 14M; 42: 99M 100M 101M 102M 103M 104M 14M; 43: 105M 106M 107M 14M; 44: 108M 109M 110M 14M; 45: 111M 112M 113M 114M 115M 116M 14M; 46: 117M 118M 14M; 47: 119M 120M 14M; 48: 121M 14M; 49: 122M 14M; 50: 124M 14M; 51: 125M 14M; 52: 126M 14M; 53: 13M 14M; 54: 127M 128M 14M; 55: 129M 14M; 56: 129M 14M; 57: 130M 131M 14M; 58: 132M 133M 134M 135M 136M 14M; 59: 137M 14M; 60: 138M 14M; 61: 89M 90M 91M 92M 93M 94M 95M 96M 97M 98M 14M; 62: 99M 100M 101M 102M 103M 104M 105M 106M 107M 14M; 63: 108M 109M 110M 111M 112M 113M 114M 115M 116M 14M; 64: 117M 118M 119M 120M 121M 123M 126M 14M; 65: 117M 118M 119M 120M 122M 123M 126M 14M; 66: 117M 118M 119M 120M 121M 123M 126M 14M 13M; 67: 117M 118M 119M 120M 122M 123M 126M 14M 13M; 68: 126M 138M 14M; 69: 195M 126M 14M; 70: 194M 14M; 71: 148M 149M; 81: 0M 169C 1M 2U 196M 5M 197M 198M 14M; 82: 0M 169C 1M 2U 196M 5M 197M 198M 14M; 83: 0M 169C 1M 2U 196M 5M 197M 198M 14M; 84: 89U 90U 91U 92U 93U 94U 96U 95U 200U 201U 202U 14M; 85: 0M 1M 2U 3M 203M 5M 204M 45C 46C 205C 10C 206C 207M 208C 209C 210C 12C 211C 212M 14M; 86: 0M 1M 2U 3M 213U 5M 214M 215M 175M 216U 14M; 87: 0M 1M 2U 3M 213U 5M 214M 215M 175M 216C 14M; 88: 0M 1M 2U 3M 213U 5M 214M 215M 175M 216C 14M; 89: 0M 1M 2U 3M 213U 5M 214M 215M 175U 216C 14M; 90: 0M 1M 2U 3M 213C 5M 214M 215M 175M 216C 14M; 91: 0M 1M 2U 3M 213C 5M 214M 215M 175M 216C 14M
'''


def class_modules():
    out = {}
    for part in CLASS_MODULES_TEXT.split(';'):
        num, mods = part.split(':')
        out[int(num)] = [(int(m[:-1]), m[-1]) for m in mods.split()]
    return out


def tag_of(group, element):
    g = int(group.replace('xx', '00').replace('XX', '00'), 16)
    e = int(element.replace('xx', '00').replace('XX', '00'), 16)
    return g << 16 | e


def clean(text):
    return ' '.join((text or '').split())


class Node:
    def __init__(self, kind, code, name, usage, desc=''):
        self.kind, self.code, self.name, self.usage, self.desc = kind, code, name, usage, desc
        self.children = []


def load_part3():
    root = ET.parse(PART3).getroot()
    tables = {}
    for t in root:
        if t.tag in ('module', 'macro'):
            tables[t.get('table')] = t
    return root, tables


INCLUDE_TABLE = re.compile(r'Table\s*\(?\s*([A-Z]?\.?[0-9][0-9A-Za-z.\-]*[0-9A-Za-z])')


def expand(table, tables, stack, base, out, missing):
    """Rows (level, tag, usage, description) of a module or macro table."""
    for e in table:
        if e.tag == 'entry' and e.get('group'):
            name = e.get('name') or ''
            level = len(name) - len(name.lstrip('>'))
            typ = e.get('type') or '3'
            desc = e.find('description')
            out.append((base + level, tag_of(e.get('group'), e.get('element')), typ,
                        clean(desc.text if desc is not None else ''), clean(name.lstrip('>'))))
        elif e.tag == 'include':
            ref = e.get('ref') or ''
            level = len(ref) - len(ref.lstrip('>'))
            m = INCLUDE_TABLE.search(ref.strip())
            key = m.group(1) if m else None
            if key not in tables and key:
                key = next((k for k in tables if k.lower() == key.lower()), key)
            if key not in tables or key in stack:
                missing.add(ref.strip())
                continue
            expand(tables[key], tables, stack | {key}, base + level, out, missing)


def rows_to_tree(rows):
    """'>' levels as children of the sequence above them."""
    top = []
    path = []  # nodes by level
    for level, tag, typ, desc, name in rows:
        usage = USAGE.get(typ.upper(), USAGE['3'])
        n = Node(ELEMENT, tag, name, usage, desc)
        level = min(level, len(path))
        del path[level:]
        siblings = path[-1].children if path else top
        if any(s.code == tag for s in siblings):  # a macro repeating an attribute of its host
            path.append(next(s for s in siblings if s.code == tag))
            continue
        siblings.append(n)
        path.append(n)
    return top


def load_extra():
    """iod_extra.txt: 'module N Name' or 'class N' blocks of '[>...]USAGE GGGG,EEEE' rows and
    '[>...]module N USAGE' rows (a module nested in the sequence above)."""
    modules, classes = {}, {}
    current = None
    for raw in open(os.path.join(HERE, 'iod_extra.txt')):
        line = raw.split('#', 1)[0].rstrip()
        if not line.strip():
            continue
        m = re.match(r'^(module|class) (\d+)(?: (.*))?$', line)
        if m:
            current = []
            (modules if m.group(1) == 'module' else classes)[int(m.group(2))] = (m.group(3) or '', current)
            continue
        s = line.strip()
        m = re.match(r'^copy(-class)? (\d+)$', s)
        if m:
            current.append((0, 'copy', int(m.group(2)), ''))
            continue
        level = len(s) - len(s.lstrip('>'))
        s = s.lstrip('>').strip()
        m = re.match(r'^module (\d+) ([MCU])$', s)
        if m:
            current.append((level, 'module', int(m.group(1)), m.group(2)))
            continue
        usage, tag = s.split()
        g, e = tag.split(',')
        current.append((level, 'element', tag_of(g, e), usage))
    return modules, classes


def main():
    root, tables = load_part3()
    names = {int(n): c for n, c in re.findall(r'#define DICOM_MODULE_([0-9A-Z_]+) (\d+)', '')}  # unused
    header = open(os.path.join(HERE, '..', '..', 'include', 'yx', 'yxdic.h')).read()
    module_names = {int(n): c for c, n in re.findall(r'#define DICOM_MODULE_([0-9A-Z_]+) (\d+)\n', header)}
    del names
    extra_modules, extra_classes = load_extra()
    missing = set()

    # module number -> list of element nodes (nested modules as ('module', n, usage) markers)
    module_rows = {}
    module_desc_name = {}
    for num in sorted(range(219), key=lambda n: n in extra_modules):
        if num in extra_modules:
            title, rows = extra_modules[num]
            module_desc_name[num] = title
            top, path = [], []
            for level, kind, code, usage in rows:
                if kind == 'copy':
                    top.extend(module_rows[code])
                    continue
                del path[level:]
                siblings = path[-1].children if path else top
                if kind == 'module':
                    siblings.append(Node(MODULE, code, '', USAGE[usage]))
                    continue
                n = Node(ELEMENT, code, '', USAGE[usage])
                siblings.append(n)
                path.append(n)
            module_rows[num] = top
        elif num in MODULE_TABLES:
            keys = MODULE_TABLES[num] if isinstance(MODULE_TABLES[num], list) else [MODULE_TABLES[num]]
            t = tables[keys[0]]
            module_desc_name[num] = clean(t.get('name')).replace(' Module Attributes', '').replace(' Module', '')
            rows = []
            for key in keys:
                expand(tables[key], tables, {key}, 0, rows, missing)
            module_rows[num] = rows_to_tree(rows)
        else:
            module_rows[num] = []
            module_desc_name[num] = module_names[num].replace('_', ' ').title()

    # directory record modules start with the record elements; the record
    # sequence holds the key modules
    for k in KEY_MODULES:
        own = [n for n in module_rows[k] if n.code not in RECORD_ELEMENTS and n.code != 0x00080005]
        head = [Node(ELEMENT, t, '', USAGE['1'] if t <= 0x00041430 else USAGE['1C']) for t in RECORD_ELEMENTS]
        head.append(Node(ELEMENT, 0x00080005, '', USAGE['1C']))
        module_rows[k] = head + own
    for n in module_rows[149]:
        if n.code == 0x00041220:
            n.children = [Node(MODULE, k, '', USAGE['U']) for k in KEY_MODULES]

    # the condition texts of conditional modules, from the IOD tables of Part3.xml
    ref_of = {}
    for num, key in MODULE_TABLES.items():
        first = key[0] if isinstance(key, list) else key
        ref_of[num] = tables[first].get('ref')
    conditions = {}
    for iod in root:
        if iod.tag != 'iod':
            continue
        for e in iod:
            u = e.get('usage') or ''
            if u.startswith('C') and '-' in u and e.get('ref') not in conditions:
                text = clean(u.split('-', 1)[1])
                conditions[e.get('ref')] = text if text.endswith('.') else text + '.'
    cm = class_modules()
    emitted = {}
    lines = []
    counter = [0]

    def emit_list(nodes):
        """Emits the row list for nodes, children first; answers its name."""
        rows = []
        for n in nodes:
            child = 'nullptr'
            if n.kind == MODULE:
                child = emit_module(n.code)
                name = module_desc_name[n.code]
            else:
                if n.children:
                    child = emit_list(n.children)
                name = n.name or '-'  # the tag dictionary's name wins where it knows the tag
            rows.append((n.kind, child, n.code, name, n.usage, n.desc))
        counter[0] += 1
        ident = 'kIodList%d' % counter[0]
        body = ',\n'.join('    {%d, %s, 0x%08X, %s, %d, %s}' % (k, c, code, cstr(nm), u, cstr(d))
                          for k, c, code, nm, u, d in rows)
        lines.append('const IodRow %s[] = {\n%s%s    {0, nullptr, 0, "", 0, ""}};\n' %
                     (ident, body, ',\n' if rows else ''))
        return ident

    def emit_module(num):
        if num not in emitted:
            emitted[num] = emit_list(module_rows[num])
        return emitted[num]

    class_rows = []
    for num, uid in CLASSES:
        if num in QUERY_NAMES:
            title, rows = extra_classes.get(num, ('', []))
            if rows and rows[0][1] == 'copy':
                title, rows = extra_classes[rows[0][2]]
            nodes = [Node(ELEMENT, code, '', USAGE[u]) for level, kind, code, u in rows]
            child = emit_list(nodes)
            name = QUERY_NAMES[num]
        else:
            mods = []
            for mnum, u in cm[num]:
                desc = conditions.get(ref_of.get(mnum), '') if u == 'C' else ''
                mods.append(Node(MODULE, mnum, '', USAGE[u], desc))
            child = emit_list(mods)
            entry = UID_dictionary.get(uid)
            if not entry:
                raise SystemExit('unknown class UID ' + uid)
            name = entry[0].replace(' (Retired)', '')
        class_rows.append((CLASS, child, num, name, USAGE['U'], uid))

    body = ',\n'.join('    {%d, %s, %d, %s, %d, %s}' % (k, c, code, cstr(nm), u, cstr(d))
                      for k, c, code, nm, u, d in class_rows)
    lines.append('const IodRow kIodClasses[] = {\n%s,\n    {0, nullptr, 0, "", 0, ""}};\n' % body)

    notice = open('/usr/share/doc/libgdcm3.0/copyright').read()
    m = re.search(r'Files: \*\n(.*?)\n\n', notice, re.S)
    sys.stdout.write('// Generated by dicom/tools/gen_iod.py from libgdcm\'s XML/Part3.xml and\n'
                     '// dicom/tools/iod_extra.txt; do not edit. Part3.xml carries this notice:\n//\n')
    for l in m.group(1).splitlines():
        sys.stdout.write(('// ' + l.strip(' ')).rstrip() + '\n')
    sys.stdout.write('//\n// Includes of Part3.xml that name no table of it (left out):\n')
    for r in sorted(missing):
        sys.stdout.write('//   %s\n' % r.replace('\u2019', "'"))
    sys.stdout.write('\n')
    sys.stdout.write('\n'.join(lines))


def cstr(s):
    s = s.replace('\u2013', '-').replace('\u2014', '-').replace('\u2019', "'").replace('\u2018', "'")
    s = s.replace('\u201c', '"').replace('\u201d', '"').replace('\u00b1', '+/-').replace('\u00b5', 'u')
    s = s.encode('ascii', 'replace').decode('ascii')
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


if __name__ == '__main__':
    main()
