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
  function desempaquetar(texto) {
    const valores = [];
    let anterior = 0;
    let plegado = 0;
    let escala = 1;
    for (let k = 0; k < texto.length; k++) {
      const c = texto.charCodeAt(k);
      const d = c < 128 ? VALOR[c] : -1;
      if (d < 0) throw new Error("columna empaquetada no válida");
      plegado += (d & 31) * escala;
      if (d >= 32) {
        escala *= 32;
        continue;
      }
      anterior += plegado % 2 === 1 ? -(plegado + 1) / 2 : plegado / 2;
      valores.push(anterior);
      plegado = 0;
      escala = 1;
    }
    if (escala !== 1) throw new Error("columna empaquetada cortada");
    return valores;
  }

  // A column as the data holds it: an array, a packed string, or few distinct values and the
  // packed index of each row's.
  function columna(valor) {
    if (Array.isArray(valor)) return valor;
    if (typeof valor === "string") return desempaquetar(valor);
    if (valor !== null && typeof valor === "object" && Array.isArray(valor.valores) && typeof valor.indices === "string") {
      return desempaquetar(valor.indices).map((k) => valor.valores[k]);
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
        filas: primera === undefined ? 0 : leer(primera).length,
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
    function columnas(nombre, claves) {
      const t = tabla(nombre);
      const elegidas = { filas: t.filas };
      for (const clave of claves) elegidas[clave] = t.col(clave);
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
