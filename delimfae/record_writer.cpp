// record_writer.cpp - putRecordFAE: one record as one line of delimited
// text, its fields pulled from the host one at a time.
#include "delimfae/frame.h"
#include "delimfae/linewriter.h"

extern "C" int16_t FAE_CALL putRecordFAE(FaeInstance* lpInst, SupplyFieldProc lpfnSupplyField) {
    if (!lpfnSupplyField)
        return paramErr;
    return contextCall(lpInst, [&](FaeContext& ctx) -> int16_t {
        if (!streamTakesLines(ctx))
            return paramErr;
        return withLineWriter(ctx, [&](auto& line) -> int16_t {
            FieldValue* lpValue = nullptr;
            for (;;) {
                const int16_t wResult = lpfnSupplyField(&lpValue, 0, 0, CPTOKEN_DOS);
                // The column the host names pads the line, also with the
                // end of the record. A host that leaves no field supplies
                // nothing: the line ends there.
                if (lpValue)
                    line.padTo(lpValue->wFieldNum);
                if (wResult == END_OF_RECORD || !lpValue) {
                    line.endLine();
                    return 0;
                }
                // The whole text is written and, in tab mode, judged,
                // whatever wType and lDataSize say.
                line.putColumn(lpValue->lpText ? lpValue->lpText : "");
            }
        });
    });
}
