// Random access to one package file on disk: the header, the block table held in memory, and any stretch
// of a block's attribute or data area by block index. Results are 0 or E_FAIL; a read succeeds only when
// every byte asked for was read.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct PackageFile;

HRESULT PackageFile_Open(const char* path, PackageFile** out);
// Frees the record whatever happens; E_FAIL when closing the file failed.
HRESULT PackageFile_Close(PackageFile* package);
HRESULT PackageFile_GetSize(PackageFile* package, uint32_t* size);
HRESULT PackageFile_ReadHeader(PackageFile* package, void* buffer, uint32_t length);
HRESULT PackageFile_ReadBlockHeader(PackageFile* package, uint32_t offset, void* buffer, uint32_t length,
                                    int32_t block);
// Block queries and reads answer E_FAIL for a block index outside the table.
HRESULT PackageFile_GetAttributeSize(PackageFile* package, uint32_t* size, int32_t block);
HRESULT PackageFile_ReadAttribute(PackageFile* package, uint32_t offset, void* buffer, uint32_t length,
                                  int32_t block);
HRESULT PackageFile_GetDataSize(PackageFile* package, uint32_t* size, int32_t block);
HRESULT PackageFile_ReadData(PackageFile* package, uint32_t offset, void* buffer, uint32_t length, int32_t block);
