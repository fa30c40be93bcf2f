/* Yorvex DICOM engine (yxdic.so): data sets as element trees over the tag,
 * UID, VR and IOD tables, element values, DICOM files and basic directories. Records
 * and constants shared by the engine, its C interface and its callers. */
#ifndef YX_DIC_H
#define YX_DIC_H

#include <yx/yxkernel.h>
#include <yx/yxplugin.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- engine status codes (0 success, small positive numbers errors) ---- */
#define DICOM_SUCCESS 0
// Code 1 has no name in this list, so a test for failure compares with DICOM_SUCCESS and not with
// the lowest error code.
#define DICOM_ERROR_MEMORY 2
#define DICOM_ERROR_OPEN 3
#define DICOM_ERROR_READ 4
#define DICOM_ERROR_WRITE 5
#define DICOM_ERROR_SEEK 6
#define DICOM_ERROR_END 7
#define DICOM_ERROR_FORMAT 8
#define DICOM_ERROR_PARAMETER 9
#define DICOM_ERROR_IMAGE 10
#define DICOM_ERROR_COMPRESSION 11
#define DICOM_ERROR_PHOTOMETRIC 12
#define DICOM_ERROR_CONVERSION 13
#define DICOM_ERROR_RANGE 14
#define DICOM_ERROR_BITSPERPIXEL 15
#define DICOM_ERROR_QFACTOR 16

/* ---- data-set flags word; also load and save flags ------------------- */
#define DS_METAHEADER_PRESENT 0x001
// Presence and absence are separate bits, so a word with neither set states nothing about the meta
// header; the byte order and VR pairs below work the same way. Example: meta header, little endian
// and explicit VR give 0x001 | 0x004 | 0x020 = 0x025.
#define DS_METAHEADER_ABSENT 0x002
#define DS_LITTLE_ENDIAN 0x004
// The standard defines big endian data with explicit VR only, so this bit goes together with
// DS_EXPLICIT_VR: 0x008 | 0x020 = 0x028.
#define DS_BIG_ENDIAN 0x008
#define DS_IMPLICIT_VR 0x010
#define DS_EXPLICIT_VR 0x020
#define DS_GROUP_LENGTHS 0x040
// DICOM lets a sequence or item either state its byte length or leave it undefined and end with a
// delimiter; this bit concerns that choice and not the lengths of plain values.
#define DS_LENGTH_EXPLICIT 0x080
#define DS_EXCLUDE_METAHEADER_GROUP 0x100
// The flags travel as uint16_t in Y_DicomInitDS, Y_DicomLoadDS, Y_DicomSaveDS and
// Y_DicomGetInfoDS. A new flag has to fit in the bits 0x0400 to 0x8000; a higher one would be cut
// off without an error.
#define DS_LOAD_CLOSE 0x200
// A size in bytes and not a flag, in spite of the prefix: do not combine it with the bits above.
// 128 as a bit pattern is 0x080, the same as DS_LENGTH_EXPLICIT.
#define DS_PREAMBLE_LENGTH 128

// Also the standard's mark for an undefined length, so test for it before using a length in sums
// or allocations: adding 8 to it wraps round to 7. It cannot clash with a real value, whose limit
// is 0x7FFFFFFE, the largest even number that int32_t holds; DICOM values have even lengths.
#define ELEMENT_LENGTH_MAX 0xFFFFFFFFu
// Equal to ELEMENT_LENGTH_MAX bit for bit, so mixing the two up compiles and compares equal; the
// name alone tells a reader whether a position or a byte count is meant.
#define ELEMENT_INDEX_MAX 0xFFFFFFFFu
/* the most bytes the engine gives one element's value */
#define ELEMENT_VALUE_BYTES_MAX 0x7FFFFFFEu

// Fits the 16-bit class parameters and lies far above DICOM_CLASS_MAX, so a check for nClass <
// DICOM_CLASS_MAX turns it away together with other numbers outside the table.
#define DICOM_CLASS_UNKNOWN 0xFFFF

/* compression kinds of a transfer syntax; OTHER: a syntax the engine does
 * not list, whose frames are never taken as native */
#define DICOM_IMAGE_COMPRESSION_NONE 0
#define DICOM_IMAGE_COMPRESSION_RLE 1
#define DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS 2
#define DICOM_IMAGE_COMPRESSION_JPEG_LOSSY 3
#define DICOM_IMAGE_COMPRESSION_JPEGLS_LOSSLESS 4
// Near-lossless JPEG-LS bounds the error of a sample but does not restore the sample, so it
// belongs with the lossy kind when the question is whether the original pixels come back.
#define DICOM_IMAGE_COMPRESSION_JPEGLS_NEAR_LOSSLESS 5
// Stands apart from the run 0 to 5, so code that switches on the kind, or indexes a table with it,
// needs a branch of its own for 0xFF.
#define DICOM_IMAGE_COMPRESSION_OTHER 0xFF

/* ---- command sets ------------------------------------------------------ */
#define COMMAND_REQUEST 0x0000
// A bit added to the command code: the answer to a C-STORE is 0x8000 | 0x0001 = 0x8001.
// COMMAND_REQUEST is 0 and cannot be found with a mask; a request is a code whose bit 0x8000 is
// clear.
#define COMMAND_RESPONSE 0x8000
#define COMMAND_C_STORE 0x0001
#define COMMAND_C_GET 0x0010
#define COMMAND_C_FIND 0x0020
// Command codes are numbers and not bit sets: 0x0021 contains the bits of both COMMAND_C_FIND and
// COMMAND_C_STORE. Strip the response bit, then compare for equality.
#define COMMAND_C_MOVE 0x0021
#define COMMAND_C_ECHO 0x0030
#define COMMAND_N_EVENT_REPORT 0x0100
#define COMMAND_N_GET 0x0110
#define COMMAND_N_SET 0x0120
#define COMMAND_N_ACTION 0x0130
#define COMMAND_N_CREATE 0x0140
#define COMMAND_N_DELETE 0x0150
// The standard has no response to a cancel request, so 0x8FFF is not to be expected.
#define COMMAND_C_CANCEL 0x0FFF

/* ---- value representations: two letters, the first in the high byte --- */
#define VR_AE 0x4145
// 'A' is 0x41 and 'S' is 0x53, so (0x41 << 8) | 0x53 gives 0x4153. A file holds the letters in
// reading order whatever its byte order, so build the code from the two bytes; a 16-bit load on a
// little endian machine would give 0x5341.
#define VR_AS 0x4153
#define VR_AT 0x4154
#define VR_CS 0x4353
#define VR_DA 0x4441
#define VR_DS 0x4453
#define VR_DT 0x4454
#define VR_FD 0x4644
#define VR_FL 0x464C
#define VR_IS 0x4953
#define VR_LO 0x4C4F
// In LT, as in ST and UT, a backslash is part of the text, while in representations such as LO, SH
// and CS it separates values. Splitting an LT value at backslashes would invent values.
#define VR_LT 0x4C54
// In explicit VR data OB, like OW, SQ, UN, UT and the later representations listed below, has two
// reserved bytes and a 32-bit length after the letters. Short forms such as US have a 16-bit
// length straight away, so a reader that picks the wrong form loses its place in the stream.
#define VR_OB 0x4F42
#define VR_OW 0x4F57
#define VR_PN 0x504E
#define VR_SH 0x5348
#define VR_SL 0x534C
// A sequence holds items and not values; in the element tree the items and their elements are
// child nodes.
#define VR_SQ 0x5351
#define VR_SS 0x5353
#define VR_ST 0x5354
#define VR_TM 0x544D
#define VR_UI 0x5549
#define VR_UL 0x554C
// A real representation that can be written to a file, and so not the same as an nVR of 0, which
// says that none is known.
#define VR_UN 0x554E
#define VR_US 0x5553
#define VR_UT 0x5554
/* representations of later editions of the standard */
#define VR_OD 0x4F44
#define VR_OF 0x4F46
#define VR_OL 0x4F4C
// OV, SV and UV hold 64-bit integers, while the widest integer among the value kinds and typed
// accessors below is 32 bits.
#define VR_OV 0x4F56
#define VR_SV 0x5356
#define VR_UV 0x5556
#define VR_UC 0x5543
#define VR_UR 0x5552

/* VR restriction word: low byte how the maximum length applies, high byte the kind */
#define DICOM_VR_FIXED 0
// The low byte is a number and not a set of bits: DICOM_VR_ANY (3) equals 1 | 2 but means neither.
// Take nRestrict & 0xFF and compare. Example: a string with a maximum length is 0x200 | 1 = 0x201.
#define DICOM_VR_MAXIMUM 1
// The limit counts for one component group and not for the whole value, as with a person name,
// where the standard allows 64 characters in each group between "=" signs.
#define DICOM_VR_MAXIMUM_GROUP 2
#define DICOM_VR_ANY 3
#define DICOM_VR_NOT_APPLICABLE 4
#define DICOM_VR_BINARY 0x100
// The kinds, unlike the low byte, are separate bits and can be tested with a mask.
#define DICOM_VR_STRING 0x200
#define DICOM_VR_TEXT 0x400

/* UID types */
#define DICOM_UID_TYPE_OTHER 0
#define DICOM_UID_TYPE_TRANSFER1 1
// Transfer syntaxes are spread over two types, so code that asks whether a UID is a transfer
// syntax has to accept both 1 and 2.
#define DICOM_UID_TYPE_TRANSFER2 2
#define DICOM_UID_TYPE_CLASS 3
// Meta classes have a type of their own; a search for DICOM_UID_TYPE_CLASS alone passes them over.
#define DICOM_UID_TYPE_META_CLASS 4
#define DICOM_UID_TYPE_INSTANCE 5
#define DICOM_UID_TYPE_APPLICATION 6

/* value kinds of the typed accessors and of FindGetValue / FindSetValue */
#define VALUE_KIND_CHAR 0
// The typed accessors pass 16-bit values as uint16_t and 32-bit ones as uint32_t, for signed
// representations too. Cast by VR: the bits 0xFFFF are 65535 in a US element and -1 in an SS
// element.
#define VALUE_KIND_SHORT 1
// 32 bits wide on every platform, although long in C can have 64: the accessors for this kind use
// uint32_t.
#define VALUE_KIND_LONG 2
#define VALUE_KIND_FLOAT 3
#define VALUE_KIND_DOUBLE 4
#define VALUE_KIND_STRING 5
#define VALUE_KIND_AGE 6
#define VALUE_KIND_DATE 7
#define VALUE_KIND_TIME 8
#define VALUE_KIND_DATETIME 9

// The units are the letters of the DICOM age text themselves, so VALUEAGE.nUnit is a character and
// not an index from 0 to 3.
#define VALUE_AGE_DAYS 'D'
#define VALUE_AGE_WEEKS 'W'
#define VALUE_AGE_MONTHS 'M'
#define VALUE_AGE_YEARS 'Y'

/* YDicomFile open flags */
#define DICOM_FILE_CREATE 0x01
#define DICOM_FILE_READ 0x02
#define DICOM_FILE_WRITE 0x04
#define DICOM_FILE_TEMPORARY 0x08
#define DICOM_FILE_MEMORY 0x10
#define DICOM_FILE_REDIRECTED 0x20
#define DICOM_FILE_OWNER 0x40
// The eight flags fill one byte from 0x01 to 0x80; a ninth needs a wider field wherever they are
// kept in eight bits.
#define DICOM_FILE_DELETE 0x80

/* debug callback code for an element that is not a node of the data set */
#define DICOM_DEBUG_FOREIGN_ELEMENT 256

/* ---- IOD table: classes, modules, node types and usages ----------------- */
#define DICOM_CLASS_CR_IMAGE_STORAGE 0
// Class numbers are shared by the engine and its callers. Renumbering, or inserting a row in the
// middle, would make a caller built earlier name a different class, so new classes belong at the
// end, with DICOM_CLASS_MAX raised to match.
#define DICOM_CLASS_CT_IMAGE_STORAGE 1
#define DICOM_CLASS_MR_IMAGE_STORAGE 2
#define DICOM_CLASS_NM_IMAGE_STORAGE 3
// A retired class keeps a number beside its successor, since the two have different SOP class UIDs
// in the standard and old files still carry the retired one.
#define DICOM_CLASS_NM_IMAGE_STORAGE_RETIRED 4
#define DICOM_CLASS_US_IMAGE_STORAGE 5
#define DICOM_CLASS_US_IMAGE_STORAGE_RETIRED 6
#define DICOM_CLASS_US_MULTI_FRAME_IMAGE_STORAGE 7
#define DICOM_CLASS_US_MULTI_FRAME_IMAGE_STORAGE_RETIRED 8
#define DICOM_CLASS_SC_IMAGE_STORAGE 9
#define DICOM_CLASS_STANDALONE_OVERLAY_STORAGE 10
#define DICOM_CLASS_STANDALONE_CURVE_STORAGE 11
#define DICOM_CLASS_BASIC_STUDY_DESCRIPTOR 12
#define DICOM_CLASS_STANDALONE_MODALITY_LUT_STORAGE 13
#define DICOM_CLASS_STANDALONE_VOI_LUT_STORAGE 14
#define DICOM_CLASS_XA_IMAGE_STORAGE 15
#define DICOM_CLASS_XA_BIPLANE_IMAGE_STORAGE_RETIRED 16
#define DICOM_CLASS_XRF_IMAGE_STORAGE 17
#define DICOM_CLASS_RT_IMAGE_STORAGE 18
#define DICOM_CLASS_RT_DOSE_STORAGE 19
#define DICOM_CLASS_RT_STRUCTURE_SET_STORAGE 20
#define DICOM_CLASS_RT_PLAN_STORAGE 21
#define DICOM_CLASS_PET_IMAGE_STORAGE 22
#define DICOM_CLASS_STANDALONE_PET_CURVE_STORAGE 23
#define DICOM_CLASS_STORED_PRINT_STORAGE 24
#define DICOM_CLASS_HC_GRAYSCALE_IMAGE_STORAGE 25
#define DICOM_CLASS_HC_COLOR_IMAGE_STORAGE 26
#define DICOM_CLASS_DX_IMAGE_STORAGE_PRESENTATION 27
// Images for presentation and for processing are separate storage classes in the standard, so the
// DX, mammography and intraoral classes come in pairs; code that handles one of a pair usually has
// to consider the other.
#define DICOM_CLASS_DX_IMAGE_STORAGE_PROCESSING 28
#define DICOM_CLASS_DX_MAMMOGRAPHY_IMAGE_STORAGE_PRESENTATION 29
#define DICOM_CLASS_DX_MAMMOGRAPHY_IMAGE_STORAGE_PROCESSING 30
#define DICOM_CLASS_DX_INTRAORAL_IMAGE_STORAGE_PRESENTATION 31
#define DICOM_CLASS_DX_INTRAORAL_IMAGE_STORAGE_PROCESSING 32
#define DICOM_CLASS_RT_BEAMS_TREATMENT_RECORD_STORAGE 33
#define DICOM_CLASS_RT_BRACHY_TREATMENT_RECORD_STORAGE 34
#define DICOM_CLASS_RT_TREATMENT_SUMMARY_RECORD_STORAGE 35
#define DICOM_CLASS_VL_ENDOSCOPIC_IMAGE_STORAGE 36
#define DICOM_CLASS_VL_MICROSCOPIC_IMAGE_STORAGE 37
#define DICOM_CLASS_VL_SLIDE_COORDINATES_MICROSCOPIC_IMAGE_STORAGE 38
#define DICOM_CLASS_VL_PHOTOGRAPHIC_IMAGE_STORAGE 39
#define DICOM_CLASS_PATIENT 40
#define DICOM_CLASS_VISIT 41
#define DICOM_CLASS_STUDY 42
#define DICOM_CLASS_STUDY_COMPONENT 43
#define DICOM_CLASS_RESULTS 44
#define DICOM_CLASS_INTERPRETATION 45
#define DICOM_CLASS_BASIC_FILM_SESSION 46
#define DICOM_CLASS_BASIC_FILM_BOX 47
#define DICOM_CLASS_BASIC_GRAYSCALE_IMAGE_BOX 48
#define DICOM_CLASS_BASIC_COLOR_IMAGE_BOX 49
#define DICOM_CLASS_BASIC_ANNOTATION_BOX 50
#define DICOM_CLASS_PRINT_JOB 51
#define DICOM_CLASS_PRINTER 52
#define DICOM_CLASS_VOI_LUT_BOX_RETIRED 53
#define DICOM_CLASS_IMAGE_OVERLAY_BOX_RETIRED 54
#define DICOM_CLASS_STORAGE_COMMITMENT_PUSH_MODEL 55
#define DICOM_CLASS_STORAGE_COMMITMENT_PULL_MODEL 56
#define DICOM_CLASS_PRINT_QUEUE 57
#define DICOM_CLASS_MODALITY_PERFORMED_PROCEDURE_STEP 58
#define DICOM_CLASS_PRESENTATION_LUT 59
#define DICOM_CLASS_PULL_PRINT_REQUEST 60
#define DICOM_CLASS_PATIENT_META 61
#define DICOM_CLASS_STUDY_META 62
#define DICOM_CLASS_RESULTS_META 63
#define DICOM_CLASS_BASIC_GRAYSCALE_PRINT_META 64
#define DICOM_CLASS_BASIC_COLOR_PRINT_META 65
#define DICOM_CLASS_REFERENCED_GRAYSCALE_PRINT_META_RETIRED 66
#define DICOM_CLASS_REFERENCED_COLOR_PRINT_META_RETIRED 67
#define DICOM_CLASS_PULL_STORED_PRINT_META 68
#define DICOM_CLASS_PRINTER_CONFIGURATION 69
#define DICOM_CLASS_BASIC_PRINT_IMAGE_OVERLAY_BOX 70
#define DICOM_CLASS_BASIC_DIRECTORY 71
// In the standard one SOP class covers every level of a query model and the data set names the
// level. Here each level has its own number, so the UID alone cannot tell 72 from 75.
#define DICOM_CLASS_PATIENT_ROOT_QUERY_PATIENT 72
#define DICOM_CLASS_PATIENT_ROOT_QUERY_STUDY 73
#define DICOM_CLASS_PATIENT_ROOT_QUERY_SERIES 74
#define DICOM_CLASS_PATIENT_ROOT_QUERY_IMAGE 75
// The study root model starts at the study, so it has no patient number; the patient/study model
// at 79 and 80 stops at the study and has no series or image number.
#define DICOM_CLASS_STUDY_ROOT_QUERY_STUDY 76
#define DICOM_CLASS_STUDY_ROOT_QUERY_SERIES 77
#define DICOM_CLASS_STUDY_ROOT_QUERY_IMAGE 78
#define DICOM_CLASS_PATIENT_STUDY_QUERY_PATIENT 79
#define DICOM_CLASS_PATIENT_STUDY_QUERY_STUDY 80
#define DICOM_CLASS_BASIC_TEXT_SR 81
#define DICOM_CLASS_ENHANCED_SR 82
#define DICOM_CLASS_COMPREHENSIVE_SR 83
#define DICOM_CLASS_MODALITY_WORKLIST 84
#define DICOM_CLASS_GRAYSCALE_SOFTCOPY_PRESENTATION_STATE 85
#define DICOM_CLASS_BASIC_VOICE_AUDIO 86
#define DICOM_CLASS_12_LEAD_ECG 87
#define DICOM_CLASS_GENERAL_ECG 88
#define DICOM_CLASS_AMBULATORY_ECG 89
#define DICOM_CLASS_HEMODYNAMIC 90
#define DICOM_CLASS_BASIC_CARDIAC_EP 91
// One past the last class (91), hence both the count and the upper bound of a loop. It has to grow
// when a class is added.
#define DICOM_CLASS_MAX 92
// Module numbers start again at 0 and overlap the class numbers: 7 is the image pixel module here
// and the ultrasound multi-frame class above. A number from the IOD table means something only
// together with its node type.
#define DICOM_MODULE_PATIENT 0
#define DICOM_MODULE_GENERAL_STUDY 1
#define DICOM_MODULE_PATIENT_STUDY 2
#define DICOM_MODULE_GENERAL_SERIES 3
#define DICOM_MODULE_CR_SERIES 4
#define DICOM_MODULE_GENERAL_EQUIPMENT 5
#define DICOM_MODULE_GENERAL_IMAGE 6
#define DICOM_MODULE_IMAGE_PIXEL 7
#define DICOM_MODULE_CONTRAST_BOLUS 8
#define DICOM_MODULE_CR_IMAGE 9
#define DICOM_MODULE_OVERLAY_PLANE 10
#define DICOM_MODULE_CURVE 11
#define DICOM_MODULE_MODALITY_LUT 12
#define DICOM_MODULE_VOI_LUT 13
#define DICOM_MODULE_SOP_COMMON 14
#define DICOM_MODULE_FRAME_OF_REFERENCE 15
#define DICOM_MODULE_IMAGE_PLANE 16
#define DICOM_MODULE_CT_IMAGE 17
#define DICOM_MODULE_MR_IMAGE 18
#define DICOM_MODULE_NM_PET_PATIENT_ORIENTATION 19
#define DICOM_MODULE_NM_IMAGE_PIXEL 20
#define DICOM_MODULE_MULTI_FRAME 21
#define DICOM_MODULE_NM_MULTI_FRAME 22
#define DICOM_MODULE_NM_IMAGE 23
#define DICOM_MODULE_NM_ISOTOPE 24
#define DICOM_MODULE_NM_DETECTOR 25
#define DICOM_MODULE_NM_TOMO_ACQUISITION 26
#define DICOM_MODULE_NM_MULTI_GATED_ACQUISITION 27
#define DICOM_MODULE_NM_PHASE 28
#define DICOM_MODULE_NM_RECONSTRUCTION 29
#define DICOM_MODULE_MULTI_FRAME_OVERLAY 30
#define DICOM_MODULE_US_FRAME_OF_REFERENCE 31
#define DICOM_MODULE_PALETTE_COLOR_LOOCKUP_TABLE 32
#define DICOM_MODULE_US_REGION_CALIBRATION 33
#define DICOM_MODULE_US_IMAGE 34
#define DICOM_MODULE_CURVE_IDENTIFICATION 35
#define DICOM_MODULE_AUDIO 36
#define DICOM_MODULE_CINE 37
#define DICOM_MODULE_SC_EQUIPMENT 38
#define DICOM_MODULE_SC_IMAGE 39
#define DICOM_MODULE_OVERLAY_IDENTIFICATION 40
#define DICOM_MODULE_PATIENT_SUMMARY 41
#define DICOM_MODULE_STUDY_CONTENT 42
#define DICOM_MODULE_LUT_IDENTIFICATION 43
#define DICOM_MODULE_FRAME_POINTERS 44
#define DICOM_MODULE_MASK 45
#define DICOM_MODULE_DISPLAY_SHUTTER 46
#define DICOM_MODULE_DEVICE 47
#define DICOM_MODULE_THERAPY 48
#define DICOM_MODULE_XA_IMAGE 49
#define DICOM_MODULE_XA_ACQUISITION 50
#define DICOM_MODULE_XA_COLLIMATOR 51
#define DICOM_MODULE_XA_TABLE 52
#define DICOM_MODULE_XA_POSITIONER 53
#define DICOM_MODULE_BIPLANE_SEQUENCE 54
#define DICOM_MODULE_BIPLANE_OVERLAY 55
#define DICOM_MODULE_BIPLANE_IMAGE 56
#define DICOM_MODULE_XRF_POSITIONER 57
#define DICOM_MODULE_XRF_TOMO_ACQUISITION 58
#define DICOM_MODULE_RT_SERIES 59
#define DICOM_MODULE_RT_IMAGE 60
#define DICOM_MODULE_APPROVAL 61
#define DICOM_MODULE_RT_DOSE 62
#define DICOM_MODULE_RT_DVH 63
#define DICOM_MODULE_STRUCTURE_SET 64
#define DICOM_MODULE_ROI_CONTOUR 65
#define DICOM_MODULE_RT_DOSE_ROI 66
#define DICOM_MODULE_RT_OBSERVATIONS 67
#define DICOM_MODULE_RT_GENERAL_PLAN 68
#define DICOM_MODULE_RT_PRESCRIPTION 69
#define DICOM_MODULE_RT_TOLERANCE_TABLES 70
#define DICOM_MODULE_RT_PATIENT_SETUP 71
#define DICOM_MODULE_RT_FRACTION_SCHEME 72
#define DICOM_MODULE_RT_BEAMS 73
#define DICOM_MODULE_RT_BRACHY_APPLICATION_SETUPS 74
#define DICOM_MODULE_PET_SERIES 75
#define DICOM_MODULE_PET_ISOTOPE 76
#define DICOM_MODULE_PET_MULTIGATED_ACQUISITION 77
#define DICOM_MODULE_PET_IMAGE 78
#define DICOM_MODULE_PET_CURVE 79
#define DICOM_MODULE_PRINTER_CHARACTERISTICS 80
#define DICOM_MODULE_FILM_BOX 81
#define DICOM_MODULE_IMAGE_BOX_LIST 82
#define DICOM_MODULE_ANNOTATION_LIST 83
#define DICOM_MODULE_IMAGE_OVERLAY_BOX_LIST 84
#define DICOM_MODULE_PRESENTATION_LUT_LIST 85
#define DICOM_MODULE_HC_EQUIPMENT 86
#define DICOM_MODULE_HC_GRAYSCALE_IMAGE 87
#define DICOM_MODULE_HC_COLOR_IMAGE 88
#define DICOM_MODULE_PATIENT_RELATIONSHIP 89
#define DICOM_MODULE_PATIENT_IDENTIFICATION 90
#define DICOM_MODULE_PATIENT_DEMOGRAPHIC 91
#define DICOM_MODULE_PATIENT_MEDICAL 92
#define DICOM_MODULE_VISIT_RELATIONSHIP 93
#define DICOM_MODULE_VISIT_IDENTIFICATION 94
#define DICOM_MODULE_VISIT_ADMISSION 95
#define DICOM_MODULE_VISIT_STAY 96
#define DICOM_MODULE_VISIT_DISCHARGE 97
#define DICOM_MODULE_VISIT_SCHEDULING 98
#define DICOM_MODULE_STUDY_RELATIONSHIP 99
#define DICOM_MODULE_STUDY_IDENTIFICATION 100
#define DICOM_MODULE_STUDY_CLASSIFICATION 101
#define DICOM_MODULE_STUDY_SCHEDULING 102
#define DICOM_MODULE_STUDY_ACQUISITION 103
#define DICOM_MODULE_STUDY_READ 104
#define DICOM_MODULE_STUDY_COMPONENT_RELATIONSHIP 105
#define DICOM_MODULE_STUDY_COMPONENT_ACQUISITION 106
#define DICOM_MODULE_STUDY_COMPONENT 107
#define DICOM_MODULE_RESULTS_RELATIONSHIP 108
#define DICOM_MODULE_RESULTS_IDENTIFICATION 109
#define DICOM_MODULE_RESULTS_IMPRESSIONS 110
#define DICOM_MODULE_INTERPRETATION_RELATIONSHIP 111
#define DICOM_MODULE_INTERPRETATION_IDENTIFICATION 112
#define DICOM_MODULE_INTERPRETATION_STATE 113
#define DICOM_MODULE_INTERPRETATION_RECORDING 114
#define DICOM_MODULE_INTERPRETATION_TRANSCRIPTION 115
#define DICOM_MODULE_INTERPRETATION_APPROVAL 116
#define DICOM_MODULE_BASIC_FILM_SESSION_PRESENTATION 117
#define DICOM_MODULE_BASIC_FILM_SESSION_RELATIONSHIP 118
#define DICOM_MODULE_BASIC_FILM_BOX_PRESENTATION 119
#define DICOM_MODULE_BASIC_FILM_BOX_RELATIONSHIP 120
#define DICOM_MODULE_IMAGE_BOX_PRESENTATION_GRAYSCALE 121
#define DICOM_MODULE_IMAGE_BOX_PRESENTATION_COLOR 122
#define DICOM_MODULE_IMAGE_BOX_RELATIONSHIP 123
#define DICOM_MODULE_BASIC_ANNOTATION_PRESENTATION 124
#define DICOM_MODULE_PRINT_JOB 125
#define DICOM_MODULE_PRINTER 126
#define DICOM_MODULE_IMAGE_OVERLAY_BOX_PRESENTATION 127
#define DICOM_MODULE_IMAGE_OVERLAY_BOX_RELATIONSHIP 128
#define DICOM_MODULE_STORAGE_COMMITMENT 129
#define DICOM_MODULE_GENERAL_QUEUE 130
#define DICOM_MODULE_PRINT_QUEUE 131
#define DICOM_MODULE_PERFORMED_PROCEDURE_STEP_RELATIONSHIP 132
#define DICOM_MODULE_PERFORMED_PROCEDURE_STEP_INFORMATION 133
#define DICOM_MODULE_IMAGE_ACQUISITION_RESULTS 134
#define DICOM_MODULE_RADIATION_DOSE 135
#define DICOM_MODULE_BILLING_AND_MATERIAL_MANAGEMENT_CODES 136
#define DICOM_MODULE_PRESENTATION_LUT 137
#define DICOM_MODULE_PRINT_REQUEST 138
#define DICOM_MODULE_PATIENT_RELATIONSHIP_META 139
#define DICOM_MODULE_NM_SERIES_RETIRED 140
#define DICOM_MODULE_NM_EQUIPMENT_RETIRED 141
#define DICOM_MODULE_NM_IMAGE_RETIRED 142
#define DICOM_MODULE_NM_SPECT_ACQUISITION_IMAGE_RETIRED 143
#define DICOM_MODULE_NM_MULTI_GATED_ACQUISITION_IMAGE_RETIRED 144
#define DICOM_MODULE_US_FRAME_OF_REFERENCE_RETIRED 145
#define DICOM_MODULE_US_REGION_CALIBRATION_RETIRED 146
#define DICOM_MODULE_US_IMAGE_RETIRED 147
#define DICOM_MODULE_FILESET_IDENTIFICATION 148
#define DICOM_MODULE_DIRECTORY_INFORMATION 149
// The directory record keys run from 150 to 168, but the SR document, presentation and waveform
// keys were given 199, 217 and 218. A range test on 150 to 168 therefore misses three of them.
#define DICOM_MODULE_PATIENT_KEY 150
#define DICOM_MODULE_STUDY_KEY 151
#define DICOM_MODULE_SERIES_KEY 152
#define DICOM_MODULE_IMAGE_KEY 153
#define DICOM_MODULE_OVERLAY_KEY 154
#define DICOM_MODULE_MODALITY_LUT_KEY 155
#define DICOM_MODULE_VOI_LUT_KEY 156
#define DICOM_MODULE_CURVE_KEY 157
#define DICOM_MODULE_STORED_PRINT_KEY 158
#define DICOM_MODULE_RT_DOSE_KEY 159
#define DICOM_MODULE_RT_STRUCTURE_SET_KEY 160
#define DICOM_MODULE_RT_PLAN_KEY 161
#define DICOM_MODULE_RT_TREATMENT_RECORD_KEY 162
#define DICOM_MODULE_TOPIC_KEY 163
#define DICOM_MODULE_VISIT_KEY 164
#define DICOM_MODULE_RESULTS_KEY 165
#define DICOM_MODULE_INTERPRETATION_KEY 166
#define DICOM_MODULE_STUDY_COMPONENT_KEY 167
// Concerns private directory records and has nothing to do with cryptographic keys.
#define DICOM_MODULE_PRIVATE_KEY 168
#define DICOM_MODULE_SPECIMEN_IDENTIFICATION 169
#define DICOM_MODULE_DX_SERIES 170
#define DICOM_MODULE_DX_ANATOMY_IMAGED 171
#define DICOM_MODULE_DX_IMAGE 172
#define DICOM_MODULE_DX_DETECTOR 173
#define DICOM_MODULE_DX_POSITIONING 174
#define DICOM_MODULE_ACQUISITION_CONTEXT 175
#define DICOM_MODULE_XA_ACQUISITION_DOSE 176
#define DICOM_MODULE_XA_GENERATION 177
#define DICOM_MODULE_XA_FILTRATION 178
#define DICOM_MODULE_XA_GRID 179
#define DICOM_MODULE_IMAGE_HISTOGRAM 180
#define DICOM_MODULE_MAMMOGRAPHY_SERIES 181
#define DICOM_MODULE_MAMMOGRAPHY_IMAGE 182
#define DICOM_MODULE_INTRAORAL_SERIES 183
#define DICOM_MODULE_INTRAORAL_IMAGE 184
#define DICOM_MODULE_RT_GENERAL_TREATMENT_RECORD 185
#define DICOM_MODULE_RT_TREATMENT_MACHINE_RECORD 186
#define DICOM_MODULE_MEASURED_DOSE_REFERENCE_RECORD 187
#define DICOM_MODULE_CALCULATED_DOSE_REFERENCE_RECORD 188
#define DICOM_MODULE_RT_BEAMS_SESSION_RECORD 189
#define DICOM_MODULE_RT_TREATMENT_SUMMARY_RECORD 190
#define DICOM_MODULE_RT_BRACHY_SESSION_RECORD 191
#define DICOM_MODULE_VL_IMAGE 192
#define DICOM_MODULE_SLIDE_COORDINATES 193
#define DICOM_MODULE_BASIC_PRINT_IMAGE_OVERLAY_BOX 194
#define DICOM_MODULE_PRINTER_CONFIGURATION 195
#define DICOM_MODULE_SR_DOCUMENT_SERIES 196
#define DICOM_MODULE_SR_DOCUMENT_GENERAL 197
#define DICOM_MODULE_SR_DOCUMENT_CONTENT 198
#define DICOM_MODULE_SR_DOCUMENT_KEY 199
#define DICOM_MODULE_SCHEDULED_PROCEDURE_STEP 200
#define DICOM_MODULE_REQUESTED_PROCEDURE 201
#define DICOM_MODULE_IMAGING_SERVICE_REQUEST 202
#define DICOM_MODULE_PRESENTATION_SERIES 203
#define DICOM_MODULE_PRESENTATION_STATE 204
#define DICOM_MODULE_BITMAP_DISPLAY_SHUTTER 205
#define DICOM_MODULE_OVERLAY_CURVE_ACTIVATION 206
#define DICOM_MODULE_DISPLAYED_AREA 207
#define DICOM_MODULE_GRAPHIC_ANNOTATION 208
#define DICOM_MODULE_SPATIAL_TRANSFORMATION 209
#define DICOM_MODULE_GRAPHIC_LAYER 210
#define DICOM_MODULE_SOFTCOPY_VOI_LUT 211
#define DICOM_MODULE_SOFTCOPY_PRESENTATION_LUT 212
#define DICOM_MODULE_SYNCHRONIZATION 213
#define DICOM_MODULE_WAVEFORM_IDENTIFICATION 214
#define DICOM_MODULE_WAVEFORM 215
#define DICOM_MODULE_WAVEFORM_ANNOTATION 216
#define DICOM_MODULE_PRESENTATION_KEY 217
#define DICOM_MODULE_WAVEFORM_KEY 218
// One past the last module (218); raise it with each module added at the end.
#define DICOM_MODULE_MAX 219
// The node type decides how DICOMIOD.nCode is read: as a class number, a module number or a tag.
#define DICOM_IOD_TYPE_CLASS 0
#define DICOM_IOD_TYPE_MODULE 1
#define DICOM_IOD_TYPE_ELEMENT 2
// M, C and U are the usages of modules: mandatory, conditional and user option. The values from
// DICOM_IOD_USAGE_1 on are the types of elements.
#define DICOM_IOD_USAGE_M 0
#define DICOM_IOD_USAGE_C 1
#define DICOM_IOD_USAGE_U 2
// The digit in the name is the DICOM type and not the value: type 1 is stored as 3, type 2 as 5
// and type 3 as 7. Type 1 has to be present with a value, type 2 may be empty and type 3 may be
// left out; a C makes the demand conditional.
#define DICOM_IOD_USAGE_1 3
#define DICOM_IOD_USAGE_1C 4
#define DICOM_IOD_USAGE_2 5
#define DICOM_IOD_USAGE_2C 6
#define DICOM_IOD_USAGE_3 7

/* fault bits handed to the conformance callback */
#define CALLBACK_ERROR_UNKNOWN_CLASS 1
// The faults are single bits and can arrive together: a wrong VR with too few values is 8 | 16 =
// 24. Test them with a mask, since comparing for equality misses combined faults.
#define CALLBACK_ERROR_UNKNOWN_TAG 2
#define CALLBACK_ERROR_UNKNOWN_VR 4
#define CALLBACK_ERROR_WRONG_VR 8
#define CALLBACK_ERROR_MIN_VM 16
#define CALLBACK_ERROR_MAX_VM 32
// Separate from the minimum and maximum because a count can lie between them and still not come
// out even; see nDivideVM in DICOMTAG.
#define CALLBACK_ERROR_DIVIDE_VM 64
// The highest fault bit. The next one, 256, is DICOM_DEBUG_FOREIGN_ELEMENT, and the conformance
// and debug callbacks have the same function type, so a ninth fault bit would be ambiguous to a
// function that serves as both.
#define CALLBACK_ERROR_IMAGE 128

/* ---- records ------------------------------------------------------------ */
typedef struct YDicomFile YDicomFile;

/* header of every engine record: element, dictionary row, IOD node */
typedef struct _DICOMLINK {
    // Records that carry this header have it as their first member, so a pointer to the record is
    // also a pointer to its links and can be cast back. Putting a field in front of Link would
    // break such casts.
    struct _DICOMLINK *pParent;
    struct _DICOMLINK *pFirstChild;
    // Kept beside pFirstChild so that the end of a child list is reached without walking it.
    // Adding or removing a child at either end has to update the parent as well as the neighbours.
    struct _DICOMLINK *pLastChild;
    struct _DICOMLINK *pPrev;
    struct _DICOMLINK *pNext;
} DICOMLINK;

// A node of a data set. It describes its value twice, by length and place in a file and by the
// parsed values in pValue, and the markers in nLength, nValueCount and nValuePosition tell which
// parts mean anything.
typedef struct _DICOMELEMENT {
    DICOMLINK Link;
    // (0010,0020) is 0x00100020, so comparing tags as numbers orders them by group and then by
    // element. A file holds two 16-bit words, group first: the bytes 10 00 20 00 loaded as one
    // little endian 32-bit number give 0x00200010, with the halves swapped.
    uint32_t nTag;         /* group in the high half */
    uint16_t nVR;          /* 0: none known */
    // Counts bytes, while nValueCount counts values: three US values have a length of 6 and a
    // count of 3.
    uint32_t nLength;      /* ELEMENT_LENGTH_MAX: a node with children */
    // 0 is an element parsed and found empty, which is not the same as the marker for one not
    // parsed yet. Do not use the field as a loop limit before ruling the marker out.
    uint32_t nValueCount;  /* 0xFFFFFFFF while not parsed */
    void *pValue;          /* parsed values, owned by the data set */
    // A directory refers to its records by byte offsets, which shift when something before them
    // changes size. A key number keeps the reference between an offset element and its item while
    // the tree is being edited.
    uint32_t nKey;         /* items: link key; directory offsets: the key pointed at */
    // 0 is not the marker, so test against -1. As int32_t the field cannot name a position beyond
    // 0x7FFFFFFF.
    int32_t nValuePosition; /* -1 while the element never held a value */
    // YDicomFile is merely declared in this header, so code that includes it can hold and compare
    // the pointer but cannot reach the fields behind it.
    YDicomFile *pValueFile;
} DICOMELEMENT, *pDICOMELEMENT;

typedef struct _DICOMTAG {
    DICOMLINK Link;
    uint32_t nCode;
    // Lets one row stand for a family of tags, as the standard needs for repeating groups: the
    // overlay elements 0x60000010 and 0x60020010 have the same meaning in different groups.
    // Comparing nCode alone is not enough for such a row.
    uint32_t nMask;
    // A pointer and not an array, so a longer name cannot be written in place; Y_DicomSetNameTag
    // is the call that changes it.
    char *pszName;
    uint16_t nVR;
    uint32_t nMinVM;
    // The marker for n is the largest uint32_t, so a plain test for count > nMaxVM needs no
    // special case: no count exceeds it.
    uint32_t nMaxVM; /* 0xFFFFFFFF: n */
    // The number the value count has to be a multiple of. A multiplicity of 2-2n is minimum 2,
    // maximum 0xFFFFFFFF and divisor 2: three values pass both limits and fail on the divisor,
    // since 3 % 2 is 1.
    uint32_t nDivideVM;
} DICOMTAG, *pDICOMTAG;

typedef struct _DICOMUID {
    DICOMLINK Link;
    char *pszUID;
    char *pszName;
    uint32_t nType;
} DICOMUID, *pDICOMUID;

typedef struct _DICOMVR {
    DICOMLINK Link;
    uint16_t nCode;
    char *pszName;
    // Means nothing without the low byte of nRestrict: the same number can be an exact length, as
    // the 4 characters of an age, or an upper limit, as the 64 characters of an LO value.
    uint32_t nLength;
    uint16_t nRestrict;
    uint16_t nUnitSize;
} DICOMVR, *pDICOMVR;

// The DICOM text "018M" is number 18 with unit 'M'. The leading zeros are not kept, so writing the
// text again means padding to three digits.
typedef struct _VALUEAGE {
    uint16_t nNumber;
    uint8_t nUnit;
} VALUEAGE;

// Plain numbers without a check of their own: a month of 13 fits as well as 12, so range tests are
// up to the code that fills or reads the record.
typedef struct _VALUEDATE {
    uint16_t nYear;
    uint16_t nMonth;
    uint16_t nDay;
} VALUEDATE;

typedef struct _VALUETIME {
    uint16_t nHours;
    uint16_t nMinutes;
    uint16_t nSeconds;
    // The standard allows six digits of fraction, and 999999 does not fit in 16 bits. The three
    // 16-bit fields before it normally leave two bytes of padding, so compare times field by field
    // and not with memcmp.
    uint32_t nFractions;
} VALUETIME;

typedef struct _VALUEDATETIME {
    uint16_t nYear;
    uint16_t nMonth;
    uint16_t nDay;
    uint16_t nHours;
    uint16_t nMinutes;
    uint16_t nSeconds;
    uint32_t nFractions;
    // Hours times 100 plus minutes and not a count of minutes. For -0530 the field is -530: -530 /
    // 100 is -5 and -530 % 100 is -30, which gives -5 * 60 - 30 = -330 minutes. Division in C
    // rounds towards zero, so both parts keep the sign.
    int32_t nOffset; /* +0100 is 100 */
} VALUEDATETIME;

/* callbacks of the data set: element, 16-bit code, user data */
typedef uint32_t (*DICOMDSCALLBACK)(DICOMELEMENT *pElement, uint16_t nCode, void *pUserData);

/* node of the IOD table: a class, a module or an element */
typedef struct _DICOMIOD {
    DICOMLINK Link;
    // Look at nType before comparing: 7 is a class in one node and a module in another.
    uint32_t nCode;         /* class number, module number or tag */
    char *pszName;
    uint8_t nType;          /* DICOM_IOD_TYPE_ */
    uint16_t nUsage;        /* DICOM_IOD_USAGE_ */
    // When looking for a UID, compare whole pieces between the separators.
    // 1.2.840.10008.5.1.4.1.1.2 is also the beginning of 1.2.840.10008.5.1.4.1.1.20, so a
    // substring search would take one class for another.
    char *pszDescription;   /* a class: its SOP class UIDs separated by "\" */
} DICOMIOD, *pDICOMIOD;

/* the module view of a data set: the present elements of one module. It
 * holds nCount pointers; past 1000 the array runs on beyond its declared size. */
#define DICOM_MODULE_VIEW_SIZE 1000
// Holds pointers to elements that remain nodes of the data set. Deleting such an element leaves
// the pointer in a view taken earlier dangling, so do not keep views across changes to the tree.
typedef struct _DICOMMODULE {
    uint32_t nModule;
    // The bound for walking pElements; DICOM_MODULE_VIEW_SIZE is not. With nCount 1200,
    // sizeof(DICOMMODULE) covers 1000 pointers, so a copy by assignment or by sizeof loses the
    // last 200.
    uint32_t nCount;
    DICOMELEMENT *pElements[DICOM_MODULE_VIEW_SIZE];
} DICOMMODULE, *pDICOMMODULE;

/* a data set of the engine */
typedef struct YDicomDS *HDICOMDS;

/* ---- the C interface (ordinals in dicom/ordinals.txt) ---------------------- */
YX_API void Y_DicomDefaultVR(void);
// The calls on the VR, UID, tag and IOD tables take no data set handle, so a changed row is not
// confined to one data set.
YX_API DICOMVR *Y_DicomInsertVR(uint16_t nCode, const char *pszName, uint32_t nLength, uint16_t nRestrict, uint16_t nUnitSize);
YX_API DICOMVR *Y_DicomDeleteVR(DICOMVR *pRow);
YX_API void Y_DicomResetVR(void);
YX_API DICOMVR *Y_DicomGetFirstVR(void);
YX_API DICOMVR *Y_DicomGetLastVR(void);
YX_API DICOMVR *Y_DicomGetPrevVR(DICOMVR *pRow);
YX_API DICOMVR *Y_DicomGetNextVR(DICOMVR *pRow);
YX_API uint32_t Y_DicomGetCountVR(void);
// Asks about a row pointer and not about a code; to look up a code use Y_DicomFindVR.
YX_API int Y_DicomExistsVR(DICOMVR *pRow);
YX_API DICOMVR *Y_DicomFindVR(uint16_t nCode);
YX_API DICOMVR *Y_DicomFindIndexVR(uint32_t nIndex);
YX_API int Y_DicomSetNameVR(DICOMVR *pRow, const char *pszName);
YX_API void Y_DicomDefaultUID(void);
YX_API DICOMUID *Y_DicomInsertUID(const char *pszUID, const char *pszName, uint32_t nType);
YX_API DICOMUID *Y_DicomDeleteUID(DICOMUID *pRow);
YX_API void Y_DicomResetUID(void);
YX_API DICOMUID *Y_DicomGetFirstUID(void);
YX_API DICOMUID *Y_DicomGetLastUID(void);
YX_API DICOMUID *Y_DicomGetPrevUID(DICOMUID *pRow);
YX_API DICOMUID *Y_DicomGetNextUID(DICOMUID *pRow);
YX_API uint32_t Y_DicomGetCountUID(void);
YX_API int Y_DicomExistsUID(DICOMUID *pRow);
YX_API DICOMUID *Y_DicomFindUID(const char *pszUID);
YX_API DICOMUID *Y_DicomFindIndexUID(uint32_t nIndex);
YX_API int Y_DicomSetNameUID(DICOMUID *pRow, const char *pszName);
YX_API void Y_DicomDefaultTag(void);
// The multiplicity arguments come as minimum, maximum and divisor, and the code comes before the
// mask. They have the same type, so the compiler does not notice a swapped pair.
YX_API DICOMTAG *Y_DicomInsertTag(uint32_t nCode, uint32_t nMask, const char *pszName, uint16_t nVR, uint32_t nMinVM, uint32_t nMaxVM, uint32_t nDivideVM);
YX_API DICOMTAG *Y_DicomDeleteTag(DICOMTAG *pRow);
YX_API void Y_DicomResetTag(void);
YX_API DICOMTAG *Y_DicomGetFirstTag(void);
YX_API DICOMTAG *Y_DicomGetLastTag(void);
YX_API DICOMTAG *Y_DicomGetPrevTag(DICOMTAG *pRow);
YX_API DICOMTAG *Y_DicomGetNextTag(DICOMTAG *pRow);
YX_API uint32_t Y_DicomGetCountTag(void);
YX_API int Y_DicomExistsTag(DICOMTAG *pRow);
YX_API DICOMTAG *Y_DicomFindTag(uint32_t nTag);
YX_API DICOMTAG *Y_DicomFindIndexTag(uint32_t nIndex);
YX_API int Y_DicomSetNameTag(DICOMTAG *pRow, const char *pszName);
YX_API void Y_DicomDefaultIOD(void);
YX_API DICOMIOD *Y_DicomInsertIOD(DICOMIOD *pParent, int bChild, uint32_t nCode, const char *pszName, uint8_t nType, uint16_t nUsage, const char *pszDescription);
YX_API DICOMIOD *Y_DicomDeleteIOD(DICOMIOD *pNode);
YX_API void Y_DicomResetIOD(void);
YX_API DICOMIOD *Y_DicomGetRootIOD(DICOMIOD *pNode);
YX_API DICOMIOD *Y_DicomGetParentIOD(DICOMIOD *pNode);
YX_API DICOMIOD *Y_DicomGetChildIOD(DICOMIOD *pNode);
YX_API DICOMIOD *Y_DicomGetFirstIOD(DICOMIOD *pNode, int bLevel);
YX_API DICOMIOD *Y_DicomGetLastIOD(DICOMIOD *pNode, int bLevel);
YX_API DICOMIOD *Y_DicomGetPrevIOD(DICOMIOD *pNode, int bLevel);
YX_API DICOMIOD *Y_DicomGetNextIOD(DICOMIOD *pNode, int bLevel);
YX_API uint32_t Y_DicomGetCountModuleIOD(uint32_t nClass);
YX_API int Y_DicomExistsIOD(DICOMIOD *pNode);
// nType is needed beside nCode because class and module numbers overlap.
YX_API DICOMIOD *Y_DicomFindIOD(DICOMIOD *pStart, uint32_t nCode, uint8_t nType, int bLevel);
// nClass has 32 bits here but 16 in Y_DicomInitDS and Y_DicomGetInfoDS. An unknown class widens to
// 0x0000FFFF, so compare it with DICOM_CLASS_UNKNOWN and not with -1.
YX_API DICOMIOD *Y_DicomFindClassIOD(uint32_t nClass);
// Takes the class as well, because a module such as the patient module belongs to many classes and
// can differ in usage from one to the next.
YX_API DICOMIOD *Y_DicomFindModuleIOD(uint32_t nClass, uint32_t nModule);
YX_API DICOMIOD *Y_DicomFindIndexModuleIOD(uint32_t nClass, uint32_t nIndex);
YX_API int Y_DicomSetNameIOD(DICOMIOD *pNode, const char *pszName);
YX_API int Y_DicomSetDescriptionIOD(DICOMIOD *pNode, const char *pszDescription);
YX_API HDICOMDS Y_DicomCreateDS(const char *pszFolder);
// The counterpart of Y_DicomCreateDS. Parsed values belong to the data set, so element and value
// pointers taken from it must not be used afterwards.
YX_API void Y_DicomFreeDS(HDICOMDS hDS);
YX_API uint16_t Y_DicomInitDS(HDICOMDS hDS, uint16_t nClass, uint16_t nFlags);
YX_API uint16_t Y_DicomLoadDS(HDICOMDS hDS, const char *pszName, uint16_t nFlags);
YX_API uint16_t Y_DicomSaveDS(HDICOMDS hDS, const char *pszName, uint16_t nFlags);
// An element has no pointer back to its data set, which is why the element calls take both. The
// handle and the element have to belong together; the debug code DICOM_DEBUG_FOREIGN_ELEMENT
// stands for an element that is not a node of the set.
YX_API DICOMELEMENT *Y_DicomInsertElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bChild, uint32_t nTag, uint16_t nVR, int bSequence, uint32_t nIndex);
YX_API DICOMMODULE *Y_DicomInsertModule(HDICOMDS hDS, uint32_t nModule, int bOptional);
YX_API DICOMELEMENT *Y_DicomDeleteElement(HDICOMDS hDS, DICOMELEMENT *pElement);
YX_API void Y_DicomDeleteModule(HDICOMDS hDS, uint32_t nModule);
YX_API void Y_DicomResetDS(HDICOMDS hDS);
YX_API DICOMELEMENT *Y_DicomGetRootElement(HDICOMDS hDS, DICOMELEMENT *pElement);
YX_API DICOMELEMENT *Y_DicomGetParentElement(HDICOMDS hDS, DICOMELEMENT *pElement);
YX_API DICOMELEMENT *Y_DicomGetChildElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bVolatile);
YX_API DICOMELEMENT *Y_DicomGetFirstElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile);
YX_API DICOMELEMENT *Y_DicomGetLastElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile);
YX_API DICOMELEMENT *Y_DicomGetPrevElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile);
YX_API DICOMELEMENT *Y_DicomGetNextElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel, int bVolatile);
YX_API uint32_t Y_DicomGetLevelElement(HDICOMDS hDS, DICOMELEMENT *pElement);
YX_API uint32_t Y_DicomGetCountModule(HDICOMDS hDS);
YX_API int Y_DicomExistsElement(HDICOMDS hDS, DICOMELEMENT *pElement);
YX_API int Y_DicomIsVolatileElement(HDICOMDS hDS, DICOMELEMENT *pElement);
// The callback gets the element, the CALLBACK_ERROR_ bits as nCode and pUserData, through which a
// caller can collect results without globals.
YX_API int Y_DicomConformanceDS(HDICOMDS hDS, DICOMDSCALLBACK pfnCallback, void *pUserData);
YX_API DICOMELEMENT *Y_DicomFindFirstElement(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nTag, int bLevel);
YX_API DICOMELEMENT *Y_DicomFindLastElement(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nTag, int bLevel);
YX_API DICOMELEMENT *Y_DicomFindPrevElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel);
// No tag is passed again, so hand in the element that the previous find returned; the search
// starts from it.
YX_API DICOMELEMENT *Y_DicomFindNextElement(HDICOMDS hDS, DICOMELEMENT *pElement, int bLevel);
YX_API DICOMMODULE *Y_DicomFindModule(HDICOMDS hDS, uint32_t nModule);
YX_API DICOMMODULE *Y_DicomFindIndexModule(HDICOMDS hDS, uint32_t nIndex);
// Both results are 16 bits wide. Passing the address of a 32-bit variable through a cast would
// leave half of it unset.
YX_API void Y_DicomGetInfoDS(HDICOMDS hDS, uint16_t *pnClass, uint16_t *pnFlags);
YX_API void Y_DicomGetPreamble(HDICOMDS hDS, uint8_t *pBuffer, uint32_t nLength);
YX_API uint32_t Y_DicomGetCountValue(HDICOMDS hDS, DICOMELEMENT *pElement);
// nLength counts bytes, while the typed getters below take a first index and a number of values.
YX_API int Y_DicomGetBinaryValue(HDICOMDS hDS, DICOMELEMENT *pElement, void *pBuffer, uint32_t nLength);
YX_API uint8_t *Y_DicomGetCharValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
YX_API uint16_t *Y_DicomGetShortValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
YX_API uint32_t *Y_DicomGetLongValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
YX_API float *Y_DicomGetFloatValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
YX_API double *Y_DicomGetDoubleValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
YX_API char *Y_DicomGetStringValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
YX_API VALUEAGE *Y_DicomGetAgeValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
YX_API VALUEDATE *Y_DicomGetDateValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
YX_API VALUETIME *Y_DicomGetTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
YX_API VALUEDATETIME *Y_DicomGetDateTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
// Takes the element and not the pointer a getter returned: parsed values are released per element.
// Do not pass getter results to free().
YX_API void Y_DicomFreeValue(HDICOMDS hDS, DICOMELEMENT *pElement);
YX_API void Y_DicomSetPreamble(HDICOMDS hDS, const uint8_t *pBuffer, uint32_t nLength);
// nLength is in bytes, unlike nCount in the typed setters: two US values are nLength 4 here and
// nCount 2 in Y_DicomSetShortValue.
YX_API int Y_DicomSetBinaryValue(HDICOMDS hDS, DICOMELEMENT *pElement, const void *pBuffer, uint32_t nLength);
YX_API int Y_DicomSetCharValue(HDICOMDS hDS, DICOMELEMENT *pElement, const uint8_t *pValues, uint32_t nCount);
YX_API int Y_DicomSetShortValue(HDICOMDS hDS, DICOMELEMENT *pElement, const uint16_t *pValues, uint32_t nCount);
YX_API int Y_DicomSetLongValue(HDICOMDS hDS, DICOMELEMENT *pElement, const uint32_t *pValues, uint32_t nCount);
YX_API int Y_DicomSetFloatValue(HDICOMDS hDS, DICOMELEMENT *pElement, const float *pValues, uint32_t nCount);
YX_API int Y_DicomSetDoubleValue(HDICOMDS hDS, DICOMELEMENT *pElement, const double *pValues, uint32_t nCount);
YX_API int Y_DicomSetStringValue(HDICOMDS hDS, DICOMELEMENT *pElement, const char *pValues, uint32_t nCount);
YX_API int Y_DicomSetAgeValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUEAGE *pValues, uint32_t nCount);
YX_API int Y_DicomSetDateValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUEDATE *pValues, uint32_t nCount);
YX_API int Y_DicomSetTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUETIME *pValues, uint32_t nCount);
YX_API int Y_DicomSetDateTimeValue(HDICOMDS hDS, DICOMELEMENT *pElement, const VALUEDATETIME *pValues, uint32_t nCount);
// No buffer size is passed, so a buffer handed in must already have room for the whole text of the
// element, which can hold many values.
YX_API uint32_t Y_DicomGetConvertValue(HDICOMDS hDS, DICOMELEMENT *pElement, char *pszBuffer);
YX_API int Y_DicomSetConvertValue(HDICOMDS hDS, DICOMELEMENT *pElement, const char *pszText, uint32_t nCount);
// The target pair comes before the source pair, as in memcpy. Both pairs have the same types, so
// swapping them compiles and copies the wrong way.
YX_API uint16_t Y_DicomCopyDS(HDICOMDS hDS, DICOMELEMENT *pTarget, HDICOMDS hSource, DICOMELEMENT *pSource);
// The direction is an argument of its own here and in Y_DicomGetInfoCS, apart from the command
// code.
YX_API int Y_DicomInitCS(HDICOMDS hDS, uint16_t nCommand, int bRequest);
YX_API void Y_DicomGetInfoCS(HDICOMDS hDS, uint16_t *pnCommand, int *pbRequest);
// Has the same callback type as Y_DicomConformanceDS, but the codes are not fault bits; a function
// used for both needs pUserData to tell them apart.
YX_API void Y_DicomSetDebugDS(HDICOMDS hDS, DICOMDSCALLBACK pfnCallback, void *pUserData);
// Directory records are elements of the data set too, so a key is an ordinary DICOMELEMENT.
// pszType is text, as the record type is in a DICOM directory, for example "PATIENT" or "IMAGE".
YX_API DICOMELEMENT *Y_DicomInsertKey(HDICOMDS hDS, DICOMELEMENT *pParent, const char *pszType, int bInsertModule);
YX_API void Y_DicomDeleteKey(HDICOMDS hDS, DICOMELEMENT *pKey);
YX_API DICOMELEMENT *Y_DicomGetRootKey(HDICOMDS hDS, DICOMELEMENT *pKey);
// Not the same as Y_DicomGetParentElement. A DICOM directory stores its records side by side in
// one sequence and links them by offsets, so the parent element of a study record is that
// sequence, while its parent key is the patient record.
YX_API DICOMELEMENT *Y_DicomGetParentKey(HDICOMDS hDS, DICOMELEMENT *pKey);
YX_API DICOMELEMENT *Y_DicomGetChildKey(HDICOMDS hDS, DICOMELEMENT *pKey);
YX_API DICOMELEMENT *Y_DicomGetFirstKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel);
YX_API DICOMELEMENT *Y_DicomGetLastKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel);
YX_API DICOMELEMENT *Y_DicomGetPrevKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel);
YX_API DICOMELEMENT *Y_DicomGetNextKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel);
YX_API char *Y_DicomGetValueKey(HDICOMDS hDS, DICOMELEMENT *pKey);
YX_API DICOMELEMENT *Y_DicomFindFirstKey(HDICOMDS hDS, DICOMELEMENT *pKey, const char *pszType, int bLevel);
YX_API DICOMELEMENT *Y_DicomFindLastKey(HDICOMDS hDS, DICOMELEMENT *pKey, const char *pszType, int bLevel);
YX_API DICOMELEMENT *Y_DicomFindPrevKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel);
// As with the element searches, the record type is not passed again; continue from the key that
// the previous find returned.
YX_API DICOMELEMENT *Y_DicomFindNextKey(HDICOMDS hDS, DICOMELEMENT *pKey, int bLevel);

/* ---- pixel data ------------------------------------------------------------ */
#define DICOM_IMAGE_PHOTOMETRIC_MONOCHROME1 0
// 0 is black here and white in MONOCHROME1, so the two need opposite grey scales; treating them
// alike shows one as a negative.
#define DICOM_IMAGE_PHOTOMETRIC_MONOCHROME2 1
#define DICOM_IMAGE_PHOTOMETRIC_PALETTE_COLOR 2
#define DICOM_IMAGE_PHOTOMETRIC_RGB 3
#define DICOM_IMAGE_PHOTOMETRIC_ARGB 4
#define DICOM_IMAGE_PHOTOMETRIC_CMYK 5
// Neighbouring pixels in a row share their colour samples: two pixels take 4 samples instead of 6.
// A native 512 x 512 frame of 8 bits has 524288 bytes and not 786432, although SamplesPerPixel is
// still 3.
#define DICOM_IMAGE_PHOTOMETRIC_YBR_FULL_422 6
#define DICOM_IMAGE_PHOTOMETRIC_YBR_FULL 7

/* One frame described; the wrappers read it in this layout. */
typedef struct _DICOMIMAGE {
    // The layout is a contract with the wrappers: 30 fields of 4 bytes and the 32-byte string make
    // 152 bytes without padding, and Photometric sits at offset 36. Inserting, removing or
    // resizing a field shifts those after it and has to be matched in the wrappers.
    uint32_t Compression;
    char PhotometricString[32];
    uint32_t Photometric;
    uint32_t SamplesPerPixel;
    uint32_t Rows;
    uint32_t Columns;
    uint32_t BitsAllocated;
    // A sample can be narrower than its cell: 12 bits stored in 16 allocated, with HighBit 11, are
    // read by shifting right by 11 + 1 - 12 = 0 and masking with 0x0FFF. Bits outside the mask are
    // not part of the pixel.
    uint32_t BitsStored;
    uint32_t HighBit;
    // 0 is unsigned and 1 is two's complement. Signed samples need sign extension from HighBit:
    // with 12 bits stored, 0x0FFF is -1 and not 4095.
    uint32_t PixelRepresentation;
    // 0 is colour by pixel (RGBRGB) and 1 is colour by plane (all R, then G, then B). It matters
    // when SamplesPerPixel is above 1.
    uint32_t PlanarConfiguration;
    uint32_t ResolutionX;
    uint32_t ResolutionY;
    uint32_t SmallestImagePixelValue;
    // 0 is a legitimate pixel value, so the value field alone could not show that the data set
    // gives none; look at the flag first. The same holds for the largest value.
    uint32_t SmallestImagePixelValueFlag;
    uint32_t LargestImagePixelValue;
    uint32_t LargestImagePixelValueFlag;
    // The triples follow the palette descriptors of the standard: 256, 0, 16 describes 256 entries
    // of 16 bits, the first one for pixel value 0. Pixel values below the first mapped one use the
    // first entry, those past the end the last.
    uint32_t RedEntries, RedFirst, RedBits;
    uint32_t GreenEntries, GreenFirst, GreenBits;
    uint32_t BlueEntries, BlueFirst, BlueBits;
    uint32_t PaletteEntries;
    uint32_t PaletteFirst;
    uint32_t BitsPerPixel;
    uint32_t Gray;
    uint32_t Frames;
} DICOMIMAGE, *pDICOMIMAGE;

YX_API uint32_t Y_DicomGetCountImage(HDICOMDS hDS, DICOMELEMENT *pElement);
// The record describes one frame, chosen by nIndex, so ask again when moving to another frame.
YX_API uint16_t Y_DicomGetInfoImage(HDICOMDS hDS, DICOMELEMENT *pElement, DICOMIMAGE *pInfo, uint32_t nIndex);
YX_API uint16_t Y_DicomGetImage(HDICOMDS hDS, DICOMELEMENT *pElement, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                                int nBitsPerPixel, int nOrder, FILEREADCALLBACK pfnCallback, void *pUserData);
YX_API uint16_t Y_DicomGetImageList(HDICOMDS hDS, DICOMELEMENT *pElement, HBITMAPLIST hList, uint32_t nIndex,
                                    uint32_t nCount, int nBitsPerPixel, int nOrder);
// nIndex names a place among the frames, which Y_DicomSetImage does not take: that call deals with
// the pixel data element as a whole.
YX_API uint16_t Y_DicomInsertImage(HDICOMDS hDS, DICOMELEMENT *pElement, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                                   uint16_t nCompression, uint16_t nPhotometric, int nBitsPerPixel, int nQFactor,
                                   FILESAVECALLBACK pfnCallback, void *pUserData);
YX_API uint16_t Y_DicomInsertImageList(HDICOMDS hDS, DICOMELEMENT *pElement, HBITMAPLIST hList, uint32_t nIndex,
                                       uint16_t nCompression, uint16_t nPhotometric, int nBitsPerPixel, int nQFactor);
YX_API uint16_t Y_DicomSetImage(HDICOMDS hDS, DICOMELEMENT *pElement, struct_YORL_Bitmap *pBitmap,
                                uint16_t nCompression, uint16_t nPhotometric, int nBitsPerPixel, int nQFactor,
                                FILESAVECALLBACK pfnCallback, void *pUserData);
YX_API uint16_t Y_DicomSetImageList(HDICOMDS hDS, DICOMELEMENT *pElement, HBITMAPLIST hList, uint16_t nCompression,
                                    uint16_t nPhotometric, int nBitsPerPixel, int nQFactor);
// Takes a first frame and a number of frames, not a first and a last: index 2 with count 3 covers
// the frames 2, 3 and 4.
YX_API uint16_t Y_DicomDeleteImage(HDICOMDS hDS, DICOMELEMENT *pElement, uint32_t nIndex, uint32_t nCount);
// Run-length and lossless JPEG frames to native samples, the data set then
// explicit little endian; DICOM_ERROR_COMPRESSION where that would lose data.
YX_API uint16_t Y_DicomDecodeNative(HDICOMDS hDS);

#ifdef __cplusplus
}
#endif

#include <yx/yxdicnet.h>

#endif
