# cmake -P cmake/checked-writes.cmake, in a copy of libxlsxwriter 1.1.4's
# sources: the library writes each part of a workbook (a sheet's XML, its
# styles) into a temporary file, then adds it to the zip without looking
# whether those writes failed. On a full disk or past a file-size limit a
# part came out cut short, and the workbook's closing still succeeded: a
# workbook that no spreadsheet opens, taken for written. Here the part's
# file is flushed and its error looked at first, so that such a workbook's
# closing fails. The text replaced must be there once, as it is in 1.1.4.
set(file src/packager.c)
file(READ ${file} text)
set(unchecked "    fflush(file);\n    rewind(file);\n\n    size_read = fread(self->buffer, 1, self->buffer_size, file);")
set(checked "    if (fflush(file) != 0 || ferror(file)) {\n        LXW_ERROR(\"Error writing member file data\");\n        return LXW_ERROR_ZIP_FILE_ADD;\n    }\n    rewind(file);\n\n    size_read = fread(self->buffer, 1, self->buffer_size, file);")
string(FIND "${text}" "${unchecked}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${file} has not the unchecked writes of libxlsxwriter 1.1.4 that this mends")
endif()
string(REPLACE "${unchecked}" "${checked}" text "${text}")
file(WRITE ${file} "${text}")
