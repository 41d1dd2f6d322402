// Datos owns the data block and its contract: every table, column, change kind, summary figure
// and unit the page uses is looked up here by the name the contract gives it, and a name the
// contract does not define throws, so that a page and a program that disagree fail at once and
// by name instead of drawing empty columns.
const Datos = (function () {
  const tiene = (objeto, clave) => objeto !== null && typeof objeto === "object" && Object.prototype.hasOwnProperty.call(objeto, clave);

  // The packed columns of whole numbers (packed_column.h): differences from the previous value,
  // each in groups of five bits, lowest first, one character of DIGITOS each; a character of the
  // upper half has another group after it.
  const DIGITOS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const VALOR = new Int8Array(128).fill(-1);
  for (let k = 0; k < DIGITOS.length; k++) VALOR[DIGITOS.charCodeAt(k)] = k;
  // The values as a Float64Array: the rows are counted first (the characters of the lower half
  // end a value), so that the array is made once at its size.
  function desempaquetar(texto) {
    const n = texto.length;
    let filas = 0;
    for (let k = 0; k < n; k++) {
      const c = texto.charCodeAt(k);
      if (c < 128 && VALOR[c] >= 0 && VALOR[c] < 32) filas += 1;
    }
    const valores = new Float64Array(filas);
    let fila = 0;
    let anterior = 0;
    let plegado = 0;
    let escala = 1;
    for (let k = 0; k < n; k++) {
      const c = texto.charCodeAt(k);
      const d = c < 128 ? VALOR[c] : -1;
      if (d < 0) throw new Error("columna empaquetada no válida");
      if (d >= 32) {
        plegado += (d - 32) * escala;
        escala *= 32;
        continue;
      }
      plegado += d * escala;
      const impar = plegado < 2147483648 ? (plegado & 1) === 1 : plegado % 2 === 1;
      anterior += impar ? -(plegado + 1) / 2 : plegado / 2;
      valores[fila++] = anterior;
      plegado = 0;
      escala = 1;
    }
    if (escala !== 1) throw new Error("columna empaquetada cortada");
    return valores;
  }

  // The rows of a column as the data holds it, without unpacking it.
  function contar(valor) {
    if (Array.isArray(valor)) return valor.length;
    const texto = typeof valor === "string" ? valor : valor !== null && typeof valor === "object" && typeof valor.indices === "string" ? valor.indices : "";
    let filas = 0;
    for (let k = 0; k < texto.length; k++) {
      const c = texto.charCodeAt(k);
      if (c < 128 && VALOR[c] >= 0 && VALOR[c] < 32) filas += 1;
    }
    return filas;
  }

  // A column as the data holds it: an array, a packed string, or few distinct values and the
  // packed index of each row's.
  function columna(valor) {
    if (Array.isArray(valor)) return valor;
    if (typeof valor === "string") return desempaquetar(valor);
    if (valor !== null && typeof valor === "object" && Array.isArray(valor.valores) && typeof valor.indices === "string") {
      const indices = desempaquetar(valor.indices);
      const valores = new Array(indices.length);
      for (let k = 0; k < indices.length; k++) valores[k] = valor.valores[indices[k]];
      return valores;
    }
    return [];
  }

  function decodificar(crudo) {
    const contrato = crudo.contrato;
    if (!tiene(crudo, "contrato") || !tiene(contrato, "tablas")) throw new Error("los datos no traen su contrato");
    const abiertas = new Map();

    // One table of the data: its row count and its columns, each an array of one value per row.
    function tabla(nombre) {
      if (!tiene(contrato.tablas, nombre)) throw new Error("el contrato de los datos no define la tabla " + nombre);
      if (abiertas.has(nombre)) return abiertas.get(nombre);
      const columnas = contrato.tablas[nombre];
      const guardadas = tiene(crudo, nombre) ? crudo[nombre] : {};
      // Each column unpacked the first time it is read.
      const leidas = new Map();
      const leer = (clave) => {
        if (!leidas.has(clave)) leidas.set(clave, tiene(guardadas, clave) ? columna(guardadas[clave]) : []);
        return leidas.get(clave);
      };
      const primera = Object.keys(columnas).find((clave) => tiene(guardadas, clave));
      const abierta = {
        filas: primera === undefined ? 0 : leidas.has(primera) ? leer(primera).length : contar(guardadas[primera]),
        col(clave) {
          if (!tiene(columnas, clave)) throw new Error("el contrato de los datos no define la columna " + nombre + "." + clave);
          return leer(clave);
        },
        tipo(clave) {
          if (!tiene(columnas, clave)) throw new Error("el contrato de los datos no define la columna " + nombre + "." + clave);
          return columnas[clave];
        },
      };
      abiertas.set(nombre, abierta);
      return abierta;
    }

    // Some columns of a table by their keys, as { filas, clave: array, ... }: the way the views
    // read the data, so that every key they use is written where it is read.
    // Each column is unpacked when a view first reads it: a history's uses, say, only once a
    // history opens.
    function columnas(nombre, claves) {
      const t = tabla(nombre);
      const elegidas = { filas: t.filas };
      for (const clave of claves) {
        t.tipo(clave);
        Object.defineProperty(elegidas, clave, {
          configurable: true,
          enumerable: true,
          get() {
            const valores = t.col(clave);
            Object.defineProperty(elegidas, clave, { value: valores, enumerable: true });
            return valores;
          },
        });
      }
      return elegidas;
    }

    // A figure of the summary; null when the data has none (a date of an empty table).
    function figura(clave) {
      if (!tiene(contrato.resumen, clave)) throw new Error("el contrato de los datos no define la cifra " + clave);
      return tiene(crudo.resumen, clave) ? crudo.resumen[clave] : null;
    }

    const tipos = contrato.tipos.map((t) => ({ clave: t.clave, rotulo: t.rotulo, baja: t.baja === true }));
    return {
      tabla: tabla,
      columnas: columnas,
      figura: figura,
      textos: crudo.textos,
      ahora: crudo.ahora,
      generado: crudo.generado,
      diasSinReportar: crudo.diasSinReportar,
      unidades: contrato.unidades,
      tipos: tipos,
      esBaja: new Set(tipos.filter((t) => t.baja).map((t) => t.clave)),
      rotuloTipo: new Map(tipos.map((t) => [t.clave, t.rotulo])),
      vistaEquipos: contrato.vistaEquipos,
      vistaCambios: contrato.vistaCambios,
      csvEquipos: contrato.csvEquipos,
      csvCambios: contrato.csvCambios,
      campos: new Map(Object.entries(contrato.campos)),
    };
  }

  return { decodificar: decodificar, desempaquetar: desempaquetar, columna: columna };
})();
